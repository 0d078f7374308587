#pragma once
// Page 5: what the database load reported, in a fixed-pitch text.

#include "ui/Page.h"

namespace tw {

class TDetailsPage : public TPage {
public:
    void Build() override {
        DetailsMemo = &AddMemo(8, 8, PageWidth() - 16, PageHeight() - 16, akAll);
    }
    TMemo* DetailsMemo = nullptr;
};

}  // namespace tw
