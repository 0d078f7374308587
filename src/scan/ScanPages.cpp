/*
 * Lays out the controls of the scan pages. Each Build reads the page's size once, places controls
 * at fixed offsets from the left and top, or from w and h where they belong to the right or bottom
 * edge, and keeps pointers to the ones used later in the page's public members. Those pointers are
 * null until Build has run, so it must come before TScanDriver::Setup wires the controls.
 */
#include "scan/ScanPages.h"

#include "ui/Application.h"
#include "win/Resources.h"
#include "resource.h"

namespace tw {

void TScanPage::Build() {
    const int w = PageWidth(), h = PageHeight();
    AddHeading("Preparing to scan your system", 8, 6, 400);
    AddText("Please choose a scanning mode:", 16, 34, 400);
    chkQuick = &AddRadioButton("Perform smart system check", 28, 58, 300, 20, true);
    chkComplete = &AddRadioButton("Perform complete system check", 28, 82, 300, 20, false);
    chkSelect = &AddRadioButton("Select drive or folder to scan", 28, 106, 230, 20, false);
    // The radio button before it is 230 wide, not 300, so it ends at 258 and leaves the link at
    // 262 clear.
    lblSelect = &AddLink("Select", 262, 108, 80);
    // One mode starts checked, so Next has a choice to act on even if the user touches nothing.
    chkQuick->SetChecked(true);
    chkRegScan = &AddCheckBox("Scan registry", 28, 142, 300, 20);
    chkRegScan->SetChecked(true);
    // The system check lists; it scans nothing, so it stands apart from
    // the modes and from Next.
    AddHeading("Autostarts and browser settings", 8, 176, 400);
    // Starting at 16 with width w - 128, the text ends at w - 112, just where the button begins.
    AddText("List what starts with Windows and what the browser is set to.", 16, 204, w - 128);
    btnCheck = &AddButton("Check now...", w - 112, 199, 100, 26);
    TLabel& press = AddText("Press Next to scan your system.", 16, h - 34, 300);
    press.Anchors = akLeft | akBottom;
    btnNext = &AddButton("Next", w - 100, h - 38, 88, 26, akRight | akBottom);
}

void TScanningPage::Build() {
    const int w = PageWidth(), h = PageHeight();
    AddHeading("Please wait...", 8, 6, 300);
    lblCurrentFile = &AddText("", 16, 32, w - 32);
    lblCurrentFile->Anchors = akLeft | akTop | akRight;
    lblCurrentFile->PathEllipsis = true;
    lblCurrentFile->PathText = true;
    AddHeading("Current report", 8, 62, 300);
    // Ties a caption to the member that receives its value label; label is set only where the
    // caption's own label is needed later too.
    struct Row { const char* caption; TLabel** value; TLabel** label; };
    const Row rows[] = {{"Running processes", &lblRP, nullptr},
                        {"Object(s) scanned", &lblOS, nullptr},
                        {"Object(s) recognized", &lblOR, nullptr},
                        {"New object(s)", &lblNO, &Label25},
                        {"File(s) identified", &lblFI, nullptr},
                        {"Processes identified", &lblPI, nullptr},
                        {"Registry key(s) identified", &lblRI, nullptr}};
    // Seven rows of 20 take y from 88 to 228, so the bar lands at 230 and the line under it at
    // 250. Another row moves both down.
    int y = 88;
    for (const Row& r : rows) {
        TLabel& caption = AddText(r.caption, 28, y, 220);
        if (r.label) *r.label = &caption;
        *r.value = &AddText("0", 260, y, 120);
        y += 20;
    }
    // Both pointers are set by the loop above, so the colours can't be set earlier. The driver
    // later turns the pair red.
    lblNO->SetColor(clNavy);
    Label25->SetColor(clNavy);
    // Under the counters, clear of the tick and the button at the bottom.
    y += 2;
    barProgress = &AddProgressBar(16, y, w - 32, 16, akLeft | akTop | akRight);
    y += 20;
    lblElapsed = &AddText("", 16, y, 120);
    // From 140 with width w - 156 it ends at w - 16, level with the bar's right end.
    lblEstimate = &AddText("", 140, y, w - 156);
    lblEstimate->Anchors = akLeft | akTop | akRight;
    imgOK = &Add<TImage>(16, h - 42, 32, 32, akLeft | akBottom);
    imgOK->SetIcon(LoadIconResource(Application().Instance, IDI_TICK, 32));
    // Hidden until the scan's end step deals with the tick.
    imgOK->SetVisible(false);
    btnStop = &AddButton("Stop", w - 100, h - 38, 88, 26, akRight | akBottom);
}

void TReportPage::Build() {
    const int w = PageWidth(), h = PageHeight();
    AddHeading("Scan report", 8, 6, 300);
    // The list ends at h - 48, 10 above the row of buttons.
    Report = &AddListView(8, 32, w - 16, h - 80, akAll, false, /*keepRows=*/true);
    Report->PathText = true;
    Report->SetColumns({{"Filename", 100}, {"Location", 150}, {"Description", 219}});
    Report->FitLastColumn();
    Report->LastColumnTakesRoom = true;
    btnSave = &AddButton("Save report...", 8, h - 38, 104, 26, akLeft | akBottom);
    btnIgnore = &AddButton("Always ignore", 120, h - 38, 104, 26, akLeft | akBottom);
    // It acts on the selected finding, and a new list has none.
    btnIgnore->SetEnabled(false);
    btnRepair = &AddButton("Repair", w - 196, h - 38, 88, 26, akRight | akBottom);
    btnCancel = &AddButton("Cancel", w - 100, h - 38, 88, 26, akRight | akBottom);
}

}  // namespace tw
