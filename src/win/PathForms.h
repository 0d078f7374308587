#pragma once
// Paths for what has no wide form on every system: the 8.3 form of a
// path, a path the ANSI functions reach, and the order the user's locale
// sorts paths in.

#include <cstddef>
#include <string>
#include <vector>

namespace tw {

// Two paths of the program's in the order the user's locale sorts them
// (CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN): compared as Unicode on
// the NT family, where their bytes are UTF-8 and the code page's order
// would put their letters anywhere.
int ComparePathText(const std::string& a, const std::string& b);

// The positions of texts in ComparePathText's order, equal texts kept in
// the order they came: each text is made wide once, not twice at every
// comparison of a sort of ten thousand names.
std::vector<size_t> PathTextOrder(const std::vector<std::string>& texts);

// The 8.3 form of an existing path, or the path itself when it has none.
std::string ShortPathOf(const std::string& path);

// A path the ANSI functions reach, for the calls that have no wide form
// on every system (the profile functions): the path itself when it is
// ASCII or on Windows 98, its code-page form when it has one, else the
// short form of its folder (of ASCII names, where the file system keeps
// them) with the name.
std::string AnsiReachablePath(const std::string& path);

}  // namespace tw
