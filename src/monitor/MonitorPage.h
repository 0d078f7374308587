#pragma once
// Page 2: the memory monitor's view of the running programs.

#include "ui/Page.h"

namespace tw {

class TMonitorPage : public TPage {
public:
    void Build() override;
    TLabel* lblAM = nullptr;
    TLabel* lblAMEnable = nullptr;
    TListView* ProcessList = nullptr;
    TButton* btnTerminate = nullptr;
    TLabel* lblAMProcessing = nullptr;
};

}  // namespace tw
