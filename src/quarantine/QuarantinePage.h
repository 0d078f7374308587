#pragma once
// Page 3: the files held in quarantine.

#include "ui/Page.h"

namespace tw {

class TQuarantinePage : public TPage {
public:
    void Build() override;
    TLabel* lblQuarantine = nullptr;
    TListView* Quarantine = nullptr;
    TButton* btnRestore = nullptr;
    TButton* btnDelete = nullptr;
    TButton* btnEmpty = nullptr;
};

}  // namespace tw
