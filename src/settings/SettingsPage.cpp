#include "settings/SettingsPage.h"

namespace tw {

void TSettingsPage::Build() {
    AddHeading("General", 8, 6, 300);
    chkStartup = &AddCheckBox("Start with Windows", 40, 28, 380, 20);
    chkMinimize = &AddCheckBox("Minimize to system tray", 40, 48, 380, 20);
    chkMinimize->SetChecked(true);

    AddHeading("Scanning", 8, 76, 300);
    chkQuarantine = &AddCheckBox("Quarantine objects before removal", 40, 98, 380, 20);
    chkDeepScanReg = &AddCheckBox("Deep scanning of registry", 40, 118, 380, 20);
    chkQuarantine->SetChecked(true);
    chkDeepScanReg->SetChecked(true);

    AddHeading("Memory monitor", 8, 146, 300);
    chkAutoTerminate = &AddCheckBox("Automatically terminate malicious processes", 40, 168, 380, 20);
    chkAutoStartMonitor = &AddCheckBox("Automatically start when program starts", 40, 188, 380, 20);
    chkAutoTerminate->SetChecked(true);
    AddText("Choose how often processes are scanned:", 40, 218, 250);
    comboSpeed = &AddComboBox(296, 214, 150, 240);
    for (const char* entry : {"Each 60 minutes", "Each 30 minutes", "Each 15 minutes", "Each 10 minutes",
                              "Each 5 minutes", "Each 3 minutes", "Each 1 minute", "Each 30 seconds",
                              "Each 10 seconds"})
        comboSpeed->AddItem(entry);
    comboSpeed->SetItemIndex(8);

    // What the user set aside from the scans and the system check: a
    // section of its own, as wide as the page lets it be, its entries
    // open to the page's whole width.
    const int w = PageWidth();
    AddHeading("Always ignored", 8, 246, 300);
    comboIgnored = &AddComboBox(40, 270, w - 40 - 108, 240, true);
    comboIgnored->Anchors = akLeft | akTop | akRight;
    comboIgnored->SetDroppedWidth(w - 48);
    btnRemoveIgnored = &AddButton("Remove", w - 100, 269, 88, 24, akRight | akTop);
}

}  // namespace tw
