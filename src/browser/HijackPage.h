#pragma once
// Page 8: the guards over the browser's start page and ActiveX settings.

#include "ui/Page.h"

namespace tw {

class THijackPage : public TPage {
public:
    void Build() override;
    TCheckBox* chkEnableMonitor = nullptr;
    TEdit* Homepage = nullptr;
    TCheckBox* chkDisableActiveX = nullptr;
    TCheckBox* chkPopupBlocker = nullptr;
};

}  // namespace tw
