#pragma once
// The memory monitor's pass with no window: the running programs listed
// and each image asked of the recognizer once, and a known program ended
// with what its row then says. The monitor's page shows the rows and calls
// these in its own order; nothing here draws.

#include "engine/ProcessImages.h"
#include "engine/ScanEngine.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct TMonitorRow {
    TRunningImage image;
    std::optional<TFinding> finding;  // known to the database, not excluded
};

// Every running image with the recognizer's answer. The lookups let the
// window process messages; abandoned is asked after each, and when it says
// so the pass ends there with nothing.
std::optional<std::vector<TMonitorRow>> RecognizeRunning(const TRecognizer& recognizer,
                                                         const std::function<bool()>& abandoned);

// What the row's second column says before anything is ended. The
// database's texts are in the code page; the list shows the program's own
// form, as the Report page does.
std::string RowVerdict(const TMonitorRow& row);

// What the monitor ended, or tried to: told to the host, which keeps it in
// the history and gives notice of it.
struct TEndedProcess {
    std::string path;
    std::string description;  // as the row shows it
    bool ended = false;       // false: it could not be ended
    bool byUser = false;      // the Terminate button, not the automatic end
};

// Ends a known row's program; what its second column says then, and what
// the host is told.
std::string EndKnown(const TMonitorRow& row, TEndedProcess& told);

}  // namespace tw
