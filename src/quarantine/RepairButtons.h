#pragma once
// Repair and Cancel on the Report page: the repair (Repair.h), then what it
// did shown in the quarantine's list and in one summary.

#include "quarantine/Quarantine.h"
#include "quarantine/Repair.h"
#include "settings/Statistics.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tw {

// What Repair and Cancel ask of the main window.
class TRepairHost : public TStatisticsHost {
public:
    virtual ~TRepairHost() = default;
    // The review is over: navigation back, the scan's button reads "Stop"
    // again, the Status page shows.
    virtual void ReviewEnded() = 0;
    // Whether "Quarantine objects before removal" is checked, as it stands
    // when Repair is clicked.
    virtual bool QuarantineFirst() = 0;
};

class TRepair {
public:
    TRepair(TQuarantine& quarantine, TStatistics& stats, std::function<bool(const std::string&)> terminateByPath,
            TRepairHost& host)
        : quarantine_(quarantine), stats_(stats), terminateByPath_(std::move(terminateByPath)), host_(host) {}

    // owner: the window message boxes belong to. Files and keys are held
    // in the quarantine when the host says so; otherwise they are deleted.
    void btnRepairClick(HWND owner, const std::vector<TFinding>& findings);
    void btnCancelClick(HWND owner);

private:
    TQuarantine& quarantine_;
    TStatistics& stats_;
    std::function<bool(const std::string&)> terminateByPath_;
    TRepairHost& host_;
};

}  // namespace tw
