#pragma once
// The program's switches. Without any it opens its window; with one it
// does that one thing without a window and says how it went in its exit
// code and one line on the console it was started from, where there is one:
//
//   /update          the live update from the update server
//   /update FILE     update from FILE, with FILE.sig beside it
//   /previous        go back to the database kept from before the last one
//
// Exit codes: 0 done, 1 not done (the line says why), 2 bad arguments.

#include <string>
#include <vector>

namespace tw {

struct TCommandLine {
    enum Action { OpenWindow, Update, UpdateFromFile, PreviousDatabase, Invalid } action = OpenWindow;
    std::string file;
    std::string error;  // for Invalid
};

// The words of a command line as Windows programs split them: blanks
// separate, double quotes group (and are dropped).
std::vector<std::string> SplitCommandLine(const std::string& line);

TCommandLine ParseCommandLine(const std::vector<std::string>& words);

// Runs a switch's action; the exit code.
int RunCommandLine(const TCommandLine& command, const std::string& programDir, const std::string& updateHost);

}  // namespace tw
