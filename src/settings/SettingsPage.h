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
    // The scheduled scan: what the task scheduler holds, and the dialog.
    TLabel* lblSchedule = nullptr;
    TButton* btnSchedule = nullptr;
    // The findings the user chose to always ignore, and the way back.
    TComboBox* comboIgnored = nullptr;
    TButton* btnRemoveIgnored = nullptr;
};

}  // namespace tw
