#pragma once
// What the program did on its own or at the user's word, kept so that it
// can be read later: the memory monitor's terminations, the guards'
// corrections, each repair, restore and empty, each database installed.
//
// History.txt in the program's folder, one event per line, oldest first:
// "YYYY-MM-DD HH:MM:SS", a tab, what happened, a tab, the details, CR LF,
// in UTF-8 as the program keeps its paths. The window and a command-line
// run beside it both add to it, taking turns (TFolderLock); each addition
// rewrites the file in one step, so a kill leaves the old file or the new
// one, and drops the oldest lines beyond kHistoryMaxBytes.
//
// The file is read as outside input: a line that does not read is skipped,
// and a file far beyond the bound (not one this program wrote) is not read
// at all; the next addition starts it again.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

constexpr char kHistoryFileName[] = "History.txt";
constexpr size_t kHistoryMaxBytes = 64 * 1024;
// One event's what and details together; longer details are cut.
constexpr size_t kHistoryMaxLine = 1024;

struct THistoryEvent {
    double when = 0;     // days since 1899-12-30, local time
    std::string what;    // "Process ended", "Repair", ...
    std::string detail;  // the path, the counts, the version
};

// The texts of what happened.
namespace history {
inline constexpr char kProcessEnded[] = "Monitor ended a program";
inline constexpr char kProcessNotEnded[] = "Monitor could not end a program";
inline constexpr char kProcessTerminated[] = "Program ended by you";
inline constexpr char kStartPagePutBack[] = "Start page put back";
inline constexpr char kActiveXPutBack[] = "ActiveX settings put back";
inline constexpr char kAutostartRemoved[] = "Autostart entry removed";
inline constexpr char kRepair[] = "Repair";
inline constexpr char kRestored[] = "Restored from quarantine";
inline constexpr char kRemoved[] = "Deleted from quarantine";
inline constexpr char kEmptied[] = "Quarantine emptied";
inline constexpr char kDatabaseInstalled[] = "Database installed";
inline constexpr char kScan[] = "Scan from the command line";
}  // namespace history

// The events the file holds, oldest first; none when it is missing, cannot
// be read or is far beyond its bound.
std::vector<THistoryEvent> ReadHistory(const std::string& programDir);

// Adds one event, now, to the history in programDir. Keeping the history
// never stops what it records: false when it could not be written.
bool RecordHistory(const std::string& programDir, std::string_view what, std::string_view detail);
// Several events of one moment (a monitor pass that ended many programs),
// in one rewrite of the file: each what with its detail.
bool RecordHistory(const std::string& programDir, const std::vector<std::pair<std::string, std::string>>& events);

// The portable halves, for the tests: the file's text and its events.
std::vector<THistoryEvent> ParseHistory(std::string_view text);
std::string HistoryLine(const THistoryEvent& event);
// text with the line added, the oldest lines dropped to keep it within max.
std::string AppendHistoryLine(std::string_view text, const std::string& line, size_t max = kHistoryMaxBytes);

}  // namespace tw
