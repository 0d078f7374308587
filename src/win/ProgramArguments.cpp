#include "win/ProgramArguments.h"

#include "sys/TextForms.h"
#include "sys/WideEntry.h"

namespace tw {

std::string ProgramArguments(const char* ansi) {
    using CommandLineFn = LPWSTR(WINAPI*)();
    static const CommandLineFn wide = path_detail::Kernel<CommandLineFn>("GetCommandLineW");
    if (!PathsAreUtf8() || !wide) return ansi ? ansi : "";
    const wchar_t* p = wide();
    if (!p) return ansi ? ansi : "";
    // The program's name as the system splits it: quoted up to the next
    // quote, else up to the first blank.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return PathOfWide(p);
}

}  // namespace tw
