/*
 * Lays out the page once from fixed offsets and the page's width and height, storing each control
 * that changes later in the class's public pointers. Those are null until Build has run.
 */
#include "app/StatusPage.h"

namespace tw {

void TStatusPage::Build() {
    const int w = PageWidth();
    AddHeading("Program status", 8, 6, 300);
    lblRefStatus = &AddText("Startup complete.", 16, 32, w - 130);
    lblDetails = &AddLink("Details", w - 110, 32, 100, DT_RIGHT, akRight | akTop);

    AddHeading("Miscellaneous", 8, 66, 300);
    const char* captions[] = {"Memory monitor", "Last system scan", "Total scans",
                              "Objects removed total", "Objects quarantined", "Database version"};
    // The three arrays run in parallel: a new row needs an entry in each at the same index, and
    // the loop's bound raised. The addresses let the loop fill the fields themselves.
    TLabel** values[] = {&lblAMStatus, &lblLastSystemScan, &lblTotalScans, &lblObjectsRemoved,
                         &lblObjectsQuarantined, &lblDatabaseVersion};
    const char* initial[] = {"Not loaded", "Never", "0", "0", "0", "Unknown"};
    for (int i = 0; i < 6; ++i) {
        // Rows fall at 92, 114 and so on to 202, above the links at 230.
        const int y = 92 + i * 22;
        AddText(captions[i], 16, y, 170);
        *values[i] = &AddText(initial[i], 190, y, i == 5 ? w - 200 : 170);
    }
    // Must follow the loop, which sets this pointer.
    lblAMStatus->SetColor(clRed);
    lblEnableDisable = &AddLink("Enable", w - 110, 92, 100, DT_RIGHT, akRight | akTop);
    AddHint(*lblEnableDisable, "Click here to enable or disable\nactive monitoring");
    lblOpenQuarantine = &AddLink("Open quarantine", 16, 230, 160);
    lblShowHistory = &AddLink("Show history", 190, 230, 160);

    // As wide as the link beside it leaves: the longest reasons are a line.
    lblFileStatus = &AddLabel("Remember to update regularly.", 16, PageHeight() - 30, w - 175, 16, 11,
                              fsBold, clGreen);
    lblFileStatus->Anchors = akLeft | akBottom;
    // Starts at w - 155; the label beside it ends at 16 + w - 175 = w - 159.
    lblCheckUpdates = &AddLink("Check for updates now", w - 155, PageHeight() - 30, 145, DT_RIGHT,
                               akRight | akBottom);

    lblRefStatus->Name = "lblRefStatus";
    lblFileStatus->Name = "lblFileStatus";
    lblDatabaseVersion->Name = "lblDatabaseVersion";
}

}  // namespace tw
