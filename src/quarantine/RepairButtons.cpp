#include "quarantine/RepairButtons.h"

#include "ui/Application.h"

namespace tw {

void TRepair::btnRepairClick(HWND owner, const std::vector<TFinding>& findings) {
    // The option as it stands at the click.
    const TRepairResult result =
        RepairFindings(quarantine_.Store(), stats_, findings, host_.QuarantineFirst(), terminateByPath_);
    quarantine_.ShowHeld(result.files, result.fileDescriptions, result.keys, result.keyDescriptions);
    quarantine_.ShowCountAfterRepair();
    host_.ReviewEnded();
    host_.StatisticsChanged();

    // After the Status page is back: one box for everything, a warning
    // when anything stayed.
    const TRepairSummary summary = RepairSummary(findings, result, quarantine_.Store().IndexPath());
    Application().MessageBox(owner, summary.text, summary.somethingStayed ? "Warning" : "Repair",
                             MB_OK | (summary.somethingStayed ? MB_ICONWARNING : MB_ICONINFORMATION));
}

void TRepair::btnCancelClick(HWND owner) {
    if (Application().MessageBox(owner, "Are you sure you want to cancel and not repair?", "Warning",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    host_.ReviewEnded();
}

}  // namespace tw
