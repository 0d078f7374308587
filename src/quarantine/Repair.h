#pragma once
// Repair and Cancel on the Report page: acting on every row of the scan
// report once, top to bottom. Processes come first in the report, so they
// are ended before any file of theirs is moved or deleted.
//
// Repair runs start to end without letting messages through. A failure
// that stops it (a process snapshot that cannot be taken, a quarantine
// folder that cannot be made) travels up to the click's dispatcher, which
// shows it; the rows before it stay handled and the Report page stays.
// Files that could not be taken away are left in place and counted, and
// the user is told once at the end.

#include "quarantine/Quarantine.h"
#include "scan/ReportRow.h"
#include "settings/Statistics.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tw {

class TRepair {
public:
    // terminateByPath ends every process running the image at a path.
    TRepair(TQuarantine& quarantine, TStatistics& stats, std::function<bool(const std::string&)> terminateByPath)
        : quarantine_(quarantine), stats_(stats), terminateByPath_(std::move(terminateByPath)) {}

    // owner: the window message boxes belong to.
    void btnRepairClick(HWND owner, const std::vector<TReportRow>& rows, bool quarantineFirst);
    void btnCancelClick(HWND owner);

    // The review is over: navigation back, the scan's button reads "Stop"
    // again, the Status page shows (and, after a repair, the statistics).
    std::function<void()> OnReviewEnded;
    std::function<void()> OnStatisticsChanged;

private:
    TQuarantine& quarantine_;
    TStatistics& stats_;
    std::function<bool(const std::string&)> terminateByPath_;
};

}  // namespace tw
