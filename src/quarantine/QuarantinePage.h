#pragma once
// Page 3: the files held in quarantine.

#include "ui/Page.h"

namespace tw {

class TQuarantinePage : public TPage {
public:
    void Build() override;
    TLabel* lblQuarantine = nullptr;
    TListView* Quarantine = nullptr;
    TLabel* lblSelected = nullptr;  // when the selected object was held, and its size
    TButton* btnRestore = nullptr;
    TButton* btnDelete = nullptr;
    TButton* btnEmpty = nullptr;
};

}  // namespace tw
