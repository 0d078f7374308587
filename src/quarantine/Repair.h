#pragma once
// Repair: acting on every finding of the scan once, with no window (the
// Report page's buttons are in RepairButtons.h, the command line calls it
// too). Processes come first in the report, so they are ended before any
// file of theirs is moved or deleted; then the files, together (one write
// of the index for all of them); then the registry keys.
//
// Repair acts on the findings as the scan typed them, never on the report's
// text, and on a file only while it is still the file the scan found (its
// checksum, read again through the handle that then moves it). Files that
// were left alone, and why, are told once at the end.
//
// A failure that stops it (a process snapshot that cannot be taken, a
// quarantine folder that cannot be made) travels up to the click's
// dispatcher, which shows it; what was handled before stays handled and the
// Report page stays.

#include "engine/Finding.h"
#include "quarantine/QuarantineStore.h"
#include "settings/Statistics.h"

#include <functional>
#include <string>
#include <vector>

namespace tw {

// What one repair did: for each finding what became of it, and the
// store's results behind that.
struct TRepairResult {
    std::vector<TFate> fates;  // fates[i] for findings[i]
    std::vector<TQuarantineStore::TFilePut> files;
    std::vector<std::string> fileDescriptions;
    std::vector<TQuarantineStore::TKeyPut> keys;
    std::vector<std::string> keyDescriptions;
    int unchecked = 0;
};

// The repair with no window, for the Repair button and the command line:
// the processes ended, then the files held (or deleted), then the keys,
// the statistics counted. terminateByPath ends every process running the
// image at a path.
TRepairResult RepairFindings(TQuarantineStore& store, TStatistics& stats, const std::vector<TFinding>& findings,
                             bool quarantineFirst, const std::function<bool(const std::string&)>& terminateByPath);

// The one message after a repair: what became of the processes, the files
// and the registry keys, from the typed results, and for whatever stayed
// where it was, where and why.
struct TRepairSummary {
    std::string text;
    bool somethingStayed = false;  // a process, file or key left as it was
};
TRepairSummary RepairSummary(const std::vector<TFinding>& findings, const TRepairResult& result,
                             const std::string& indexPath);

}  // namespace tw
