#pragma once
// The places in the registry the program takes keys from: the class
// registrations its registry phase walks. Repair removes keys only below
// them, and Restore writes keys back only below them: the quarantine's
// index and its held files can be edited by anyone who can write to the
// program's folder, and a key put back elsewhere (a Run entry, a debugger
// for a system program) would run whatever they wished with the rights
// of whoever presses Restore. Portable: no Windows header.

#include "base/Text.h"

#include <string_view>

namespace tw {

struct TKeyPlace {
    const char* rootName;  // as RootKeyName names the root
    const char* path;
};

// HKEY_CLASSES_ROOT's view of the class registrations, walked unless the
// scan goes deep; the machine's and the user's stores, walked instead when
// it does; the type libraries, walked always.
inline constexpr TKeyPlace kClassesView{"HKEY_CLASSES_ROOT", "CLSID"};
inline constexpr TKeyPlace kMachineClasses{"HKEY_LOCAL_MACHINE", "SOFTWARE\\Classes\\CLSID"};
inline constexpr TKeyPlace kUserClasses{"HKEY_CURRENT_USER", "Software\\Classes\\CLSID"};
inline constexpr TKeyPlace kTypeLibraries{"HKEY_CLASSES_ROOT", "TYPELIB"};
inline constexpr TKeyPlace kKeyPlaces[] = {kClassesView, kMachineClasses, kUserClasses, kTypeLibraries};

// Whether path ("ROOT\\key\\...") names a key strictly below one of the
// places, the letter case of the names aside (the registry ignores it).
inline bool IsInKeyPlaces(std::string_view path) {
    for (const TKeyPlace& place : kKeyPlaces) {
        const std::string_view root = place.rootName, below = place.path;
        const size_t length = root.size() + 1 + below.size();
        if (path.size() <= length + 1 || path[root.size()] != '\\' || path[length] != '\\') continue;
        if (path.substr(0, root.size()) == root && SameName(path.substr(root.size() + 1, below.size()), below))
            return true;
    }
    return false;
}

}  // namespace tw
