/*
 * Lays out the memory monitor's page as it looks while the monitor is off, and keeps each control
 * the monitor later wires and updates in a member.
 */
#include "monitor/MonitorPage.h"

namespace tw {

void TMonitorPage::Build() {
    const int w = PageWidth(), h = PageHeight();
    AddHeading("Memory monitor status", 8, 6, 300);
    lblAM = &AddText("Memory monitor is disabled.", 16, 32, 300, 16, clRed);
    lblAMEnable = &AddLink("Enable", w - 110, 32, 100, DT_RIGHT, akRight | akTop);
    ProcessList = &AddListView(8, 56, w - 16, h - 104, akAll);
    ProcessList->SetColumns({{"Process name", 300}, {"Ad status", 133}});
    ProcessList->PathText = true;  // the images' paths, in any script
    ProcessList->LastColumnTakesRoom = true;
    btnTerminate = &AddButton("Terminate", w - 100, h - 38, 88, 26, akRight | akBottom);
    // Nothing is selected in a new list; ProcessListClick enables the button once a row is.
    btnTerminate->SetEnabled(false);
    lblAMProcessing = &AddText("Not loaded.", 16, h - 32, 300);
    lblAMProcessing->Anchors = akLeft | akBottom;
}

}  // namespace tw
