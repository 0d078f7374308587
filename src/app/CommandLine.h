#pragma once
// The program's switches. Without any it opens its window; with one it
// does that one thing without a window and says how it went in its exit
// code and one line on the console it was started from, where there is one:
//
//   /update          the live update from the update server
//   /update FILE     update from FILE, with FILE.sig beside it
//   /previous        go back to the database kept from before the last one
//   /scan [/full] [/repair] [/report FILE]
//                    the smart check (the complete one with /full), then,
//                    with /repair, what the Repair button does with the
//                    stored "quarantine first"; /report writes the report
//   /check [/fix] [/report FILE]
//                    the system check of every autostart and browser
//                    setting; with /fix, the entries the database knows as
//                    pests fixed with their copies in the quarantine (an
//                    entry that is only new needs a person); /report
//                    writes the log
//
// Exit codes: update and previous: 0 done, 1 not done (the line says why),
// 3 the database offered is already the one in use;
// scan: 0 nothing found, 1 something found (whatever the repair then did;
// the report says what became of each), 2 the scan could not run (no
// usable database); check: 0 nothing flagged, 1 an entry is a known pest or
// new or changed since the baseline, 2 the check could not run (no usable
// database, or the log could not be written). Bad arguments: 2.
//
// A switch never opens the window, so a command-line run beside a running
// window leaves it alone; the two take turns with the files they share
// (TFolderLock), and a run reads the options and the exclusions as the
// window last wrote them.

#include <string>
#include <vector>

namespace tw {

struct TCommandLine {
    enum Action { OpenWindow, Update, UpdateFromFile, PreviousDatabase, Scan, Check, Invalid } action = OpenWindow;
    std::string file;  // UpdateFromFile: the database; Scan, Check: the report, or empty
    bool complete = false;  // Scan: /full
    bool repair = false;    // Scan: /repair; Check: /fix
    std::string error;  // for Invalid
};

TCommandLine ParseCommandLine(const std::vector<std::string>& words);

// Runs a switch's action; the exit code.
int RunCommandLine(const TCommandLine& command, const std::string& programDir, const std::string& updateHost);

}  // namespace tw
