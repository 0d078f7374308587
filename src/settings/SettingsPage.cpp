#include "settings/SettingsPage.h"

namespace tw {

void TSettingsPage::Build() {
    const int w = PageWidth();
    // Start and tray share a row: the Scanning section needs the room for
    // the scheduled scan.
    AddHeading("General", 8, 6, 300);
    chkStartup = &AddCheckBox("Start with Windows", 40, 28, 190, 20);
    chkMinimize = &AddCheckBox("Minimize to system tray", 236, 28, 200, 20);
    chkMinimize->SetChecked(true);

    AddHeading("Scanning", 8, 56, 300);
    chkQuarantine = &AddCheckBox("Quarantine objects before removal", 40, 78, 380, 20);
    chkDeepScanReg = &AddCheckBox("Deep scanning of registry", 40, 98, 380, 20);
    chkQuarantine->SetChecked(true);
    chkDeepScanReg->SetChecked(true);
    // What the task scheduler holds, in up to two lines beside the
    // button; the dialog behind Change... sets it.
    AddText("Scheduled scan:", 40, 126, 104);
    lblSchedule = &AddText("", 146, 126, w - 146 - 100, 30);
    lblSchedule->WordWrap = true;
    lblSchedule->Anchors = akLeft | akTop | akRight;
    lblSchedule->Name = "lblSchedule";
    btnSchedule = &AddButton("Change...", w - 92, 121, 80, 24, akRight | akTop);

    AddHeading("Memory monitor", 8, 160, 300);
    chkAutoTerminate = &AddCheckBox("Automatically terminate malicious processes", 40, 182, 380, 20);
    chkAutoStartMonitor = &AddCheckBox("Automatically start when program starts", 40, 202, 380, 20);
    chkAutoTerminate->SetChecked(true);
    AddText("Choose how often processes are scanned:", 40, 230, 250);
    comboSpeed = &AddComboBox(296, 226, 150, 240);
    for (const char* entry : {"Each 60 minutes", "Each 30 minutes", "Each 15 minutes", "Each 10 minutes",
                              "Each 5 minutes", "Each 3 minutes", "Each 1 minute", "Each 30 seconds",
                              "Each 10 seconds"})
        comboSpeed->AddItem(entry);
    comboSpeed->SetItemIndex(8);

    // What the user set aside from the scans and the system check: a
    // section of its own, as wide as the page lets it be, its entries
    // open to the page's whole width.
    AddHeading("Always ignored", 8, 258, 300);
    comboIgnored = &AddComboBox(40, 280, w - 40 - 108, 240, true);
    comboIgnored->Anchors = akLeft | akTop | akRight;
    comboIgnored->SetDroppedWidth(w - 48);
    btnRemoveIgnored = &AddButton("Remove", w - 100, 279, 88, 24, akRight | akTop);
}

}  // namespace tw
