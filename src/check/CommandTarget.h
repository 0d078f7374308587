#pragma once
// The file an autostart entry starts, read from its stored command line as
// the system itself would run it. The line is outside data: whatever it
// holds, the parse takes bounded time and starts nothing. Whether a file
// is there and what a variable holds are asked of the context, so the
// parse stays portable and the tests bring their own file system.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The longest command line examined: the system's own limit (32767
// characters) and a little more; the rest is never looked at.
constexpr size_t kMaxCommandLineLength = 32 * 1024;

// Unquoted words with blanks: the most prefixes tried before giving up,
// so that thousands of blanks cost no more than a few dozen.
constexpr int kMaxPrefixesTried = 32;

struct TTargetContext {
    std::function<bool(const std::string& path)> isFile;  // a full path names an existing file
    // The value of an environment variable; nothing when it is unknown.
    // SystemRoot is also the Windows folder of "\SystemRoot\" and of
    // paths relative to it (a service's "system32\drivers\x.sys").
    std::function<std::optional<std::string>(std::string_view name)> expand;
    std::vector<std::string> searchFolders;  // where a bare name is looked for, in order
};

enum class TTargetState {
    Empty,       // a blank command line: nothing starts
    Found,       // file is a full path that names an existing file
    Missing,     // file is a full path, but no file is there
    Unresolved,  // file could not be made a full path (variable, bare name, relative form)
};

struct TCommandTarget {
    std::string file;       // what starts: a full path where one could be made, else as written
    std::string arguments;  // what it is given
    TTargetState state = TTargetState::Empty;
    bool quoted = false;         // the file was a quoted word
    bool unclosedQuote = false;  // ...whose quote never closed: it took the rest of the line
    bool searched = false;       // a bare name found in a search folder
    bool shortName = false;      // a part of the path is a short 8.3 name (PROGRA~1), kept as written
    std::string loader;          // the rundll32 or regsvr32 that loads file, when file is its DLL
    std::string variable;        // the variable that is unknown or empty, when it left file unresolved
};

TCommandTarget ParseCommandTarget(std::string_view commandLine, const TTargetContext& context);

}  // namespace tw
