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

    const std::string notice =
        RepairNotice(result.files, result.keys, result.unchecked, quarantine_.Store().IndexPath());
    if (!notice.empty()) Application().MessageBox(owner, notice, "Warning", MB_OK | MB_ICONWARNING);
}

void TRepair::btnCancelClick(HWND owner) {
    if (Application().MessageBox(owner, "Are you sure you want to cancel and not repair?", "Warning",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    host_.ReviewEnded();
}

}  // namespace tw
