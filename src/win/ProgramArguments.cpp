#include "win/ProgramArguments.h"

#include "base/CommandWords.h"
#include "sys/TextForms.h"
#include "sys/WideEntry.h"

#include <windows.h>

namespace tw {

std::string ProgramArguments() {
    // The whole line, not the one WinMain is given: the system cuts the
    // first word off that, even when it is a switch and no program name.
    using CommandLineFn = LPWSTR(WINAPI*)();
    static const CommandLineFn wide = path_detail::Kernel<CommandLineFn>("GetCommandLineW");
    const wchar_t* line = PathsAreUtf8() && wide ? wide() : nullptr;
    if (line) return ArgumentsOfCommandLine(PathOfWide(line));
    const char* ansi = GetCommandLineA();
    return ArgumentsOfCommandLine(ansi ? ansi : "");
}

}  // namespace tw
