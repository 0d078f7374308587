#include "settings/SettingsPage.h"

namespace tw {

void TSettingsPage::Build() {
    AddHeading("General", 8, 6, 300);
    chkStartup = &AddCheckBox("Start with Windows", 40, 30, 380, 20);
    chkMinimize = &AddCheckBox("Minimize to system tray", 40, 52, 380, 20);
    chkMinimize->SetChecked(true);

    AddHeading("Scanning", 8, 84, 300);
    chkQuarantine = &AddCheckBox("Quarantine objects before removal", 40, 108, 380, 20);
    chkDeepScanReg = &AddCheckBox("Deep scanning of registry", 40, 130, 380, 20);
    chkQuarantine->SetChecked(true);
    chkDeepScanReg->SetChecked(true);

    AddHeading("Memory monitor", 8, 162, 300);
    chkAutoTerminate = &AddCheckBox("Automatically terminate malicious processes", 40, 186, 380, 20);
    chkAutoStartMonitor = &AddCheckBox("Automatically start when program starts", 40, 208, 380, 20);
    chkAutoTerminate->SetChecked(true);
    AddText("Choose how often processes are scanned:", 40, 242, 250);
    comboSpeed = &AddComboBox(296, 238, 150, 240);
    for (const char* entry : {"Each 60 minutes", "Each 30 minutes", "Each 15 minutes", "Each 10 minutes",
                              "Each 5 minutes", "Each 3 minutes", "Each 1 minute", "Each 30 seconds",
                              "Each 10 seconds"})
        comboSpeed->AddItem(entry);
    comboSpeed->SetItemIndex(8);

    AddText("Always ignored:", 40, 276, 105);
    comboIgnored = &AddComboBox(150, 272, 232, 240, true);
    btnRemoveIgnored = &AddButton("Remove", 388, 271, 58, 24, akLeft | akTop);
}

}  // namespace tw
