#pragma once
// Page 4: the program's options.

#include "ui/Page.h"

namespace tw {

class TSettingsPage : public TPage {
public:
    void Build() override;
    TCheckBox* chkStartup = nullptr;
    TCheckBox* chkMinimize = nullptr;
    TCheckBox* chkQuarantine = nullptr;
    TCheckBox* chkDeepScanReg = nullptr;
    TCheckBox* chkAutoTerminate = nullptr;
    TCheckBox* chkAutoStartMonitor = nullptr;
    TComboBox* comboSpeed = nullptr;
};

}  // namespace tw
