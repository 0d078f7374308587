#pragma once
// The places in the registry the program takes keys and values from: the
// class registrations its registry phase walks, and the places the system
// check fixes. Repair removes keys only below the first, the check's fixes
// only in the second, and Restore writes back only into them: the quarantine's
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

// The places the system check fixes, one table that the fixes and Restore
// both read: a value or key is taken away only from these, and Restore
// writes one back only into these. The quarantine's index and its copies
// can be edited by anyone who can write to the program's folder; a record
// naming any other place (a debugger for a system program, a Run value
// elsewhere) is refused, so that Restore never writes what someone else
// chose with the rights of whoever presses it.
struct TCheckPlace {
    enum class Kind {
        Values,        // values of the key itself
        SubkeyValues,  // values of a key directly below it (a service, an Active Setup component)
        Subkeys,       // keys directly below it, taken whole
    };
    Kind kind;
    const char* rootName;  // as RootKeyName names the root
    const char* path;
    // The value names fixed there, separated by '|'; null for any value.
    const char* values;
    // Set back to the system's own, never deleted: the system cannot do
    // without them (no shell to log on to, a service with no way to start).
    bool resetOnly = false;
    // Subkeys: how many names deep below path a key taken whole may lie.
    int depth = 1;
};

#define TW_CV "Software\\Microsoft\\Windows\\CurrentVersion"
#define TW_NT "Software\\Microsoft\\Windows NT\\CurrentVersion"
#define TW_IE "Software\\Microsoft\\Internet Explorer"
#define TW_HKLM "HKEY_LOCAL_MACHINE"
#define TW_HKCU "HKEY_CURRENT_USER"
inline constexpr TCheckPlace kCheckPlaces[] = {
    // What starts with Windows or with each log-on, for the machine and the user.
    {TCheckPlace::Kind::Values, TW_HKLM, TW_CV "\\Run", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_CV "\\Run", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_CV "\\RunOnce", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_CV "\\RunOnce", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_CV "\\RunServices", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_CV "\\RunServices", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_CV "\\RunServicesOnce", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_CV "\\RunServicesOnce", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_CV "\\Policies\\Explorer\\Run", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_CV "\\Policies\\Explorer\\Run", nullptr},
    {TCheckPlace::Kind::Subkeys, TW_HKLM, TW_CV "\\RunOnceEx", nullptr},
    {TCheckPlace::Kind::Subkeys, TW_HKCU, TW_CV "\\RunOnceEx", nullptr},
    // win.ini's load= and run=, which the NT family keeps for the user here.
    {TCheckPlace::Kind::Values, TW_HKCU, TW_NT "\\Windows", "load|run"},
    // The log-on's own programs are set back, never deleted; its
    // notification packages go whole.
    {TCheckPlace::Kind::Values, TW_HKLM, TW_NT "\\Winlogon", "Shell|Userinit", true},
    {TCheckPlace::Kind::Subkeys, TW_HKLM, TW_NT "\\Winlogon\\Notify", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_NT "\\Windows", "AppInit_DLLs", true},
    // Libraries the shell loads into itself.
    {TCheckPlace::Kind::Values, TW_HKLM, TW_CV "\\Explorer\\ShellExecuteHooks", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_CV "\\ShellServiceObjectDelayLoad", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_CV "\\Explorer\\SharedTaskScheduler", nullptr},
    {TCheckPlace::Kind::SubkeyValues, TW_HKLM, "Software\\Microsoft\\Active Setup\\Installed Components", "StubPath"},
    {TCheckPlace::Kind::SubkeyValues, TW_HKCU, "Software\\Microsoft\\Active Setup\\Installed Components", "StubPath"},
    {TCheckPlace::Kind::SubkeyValues, TW_HKLM, "SYSTEM\\CurrentControlSet\\Services", "Start", true},
    // What the browser loads and where it goes.
    {TCheckPlace::Kind::Subkeys, TW_HKLM, TW_CV "\\Explorer\\Browser Helper Objects", nullptr},
    {TCheckPlace::Kind::Subkeys, TW_HKCU, TW_CV "\\Explorer\\Browser Helper Objects", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_IE "\\Toolbar", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_IE "\\Toolbar", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_IE "\\Toolbar\\ShellBrowser", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_IE "\\Toolbar\\ShellBrowser", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_IE "\\Toolbar\\WebBrowser", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_IE "\\Toolbar\\WebBrowser", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_IE "\\URLSearchHooks", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_IE "\\Main", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_IE "\\Main", nullptr},
    {TCheckPlace::Kind::Values, TW_HKLM, TW_IE "\\Search", nullptr},
    {TCheckPlace::Kind::Values, TW_HKCU, TW_IE "\\Search", nullptr},
    {TCheckPlace::Kind::Subkeys, TW_HKLM, TW_IE "\\Extensions", nullptr},
    {TCheckPlace::Kind::Subkeys, TW_HKCU, TW_IE "\\Extensions", nullptr},
    {TCheckPlace::Kind::Subkeys, TW_HKLM, "Software\\Microsoft\\Code Store Database\\Distribution Units", nullptr},
    {TCheckPlace::Kind::Subkeys, "HKEY_CLASSES_ROOT", "PROTOCOLS\\Handler", nullptr},
    {TCheckPlace::Kind::Subkeys, "HKEY_CLASSES_ROOT", "PROTOCOLS\\Filter", nullptr},
    {TCheckPlace::Kind::Subkeys, TW_HKLM, "SOFTWARE\\Classes\\PROTOCOLS\\Handler", nullptr},
    {TCheckPlace::Kind::Subkeys, TW_HKLM, "SOFTWARE\\Classes\\PROTOCOLS\\Filter", nullptr},
    // The proxy and the sites given more trust: a domain, or a name within
    // one (example.com\\www), is a key of its own.
    {TCheckPlace::Kind::Values, TW_HKCU, TW_CV "\\Internet Settings", "ProxyServer|AutoConfigURL"},
    {TCheckPlace::Kind::Subkeys, TW_HKLM, TW_CV "\\Internet Settings\\ZoneMap\\Domains", nullptr, false, 2},
    {TCheckPlace::Kind::Subkeys, TW_HKCU, TW_CV "\\Internet Settings\\ZoneMap\\Domains", nullptr, false, 2},
    {TCheckPlace::Kind::Subkeys, TW_HKLM, TW_CV "\\Internet Settings\\ZoneMap\\EscDomains", nullptr, false, 2},
    {TCheckPlace::Kind::Subkeys, TW_HKCU, TW_CV "\\Internet Settings\\ZoneMap\\EscDomains", nullptr, false, 2},
};
#undef TW_CV
#undef TW_NT
#undef TW_IE
#undef TW_HKLM
#undef TW_HKCU

namespace keyplaces {
// Whether key is place's path, or (below true) a key below it by one to
// depth names, each a name of its own: not empty, not "." or "..".
inline bool Matches(std::string_view root, std::string_view key, const TCheckPlace& place, bool below, int depth = 1) {
    if (root != place.rootName) return false;
    const std::string_view path = place.path;
    if (!below) return key.size() == path.size() && SameName(key, path);
    if (key.size() <= path.size() + 1 || key[path.size()] != '\\' || !SameName(key.substr(0, path.size()), path))
        return false;
    std::string_view names = key.substr(path.size() + 1);
    for (int n = 1; n <= depth; ++n) {
        const size_t cut = names.find('\\');
        const std::string_view name = names.substr(0, cut);
        if (name.empty() || name == "." || name == "..") return false;
        if (cut == std::string_view::npos) return true;
        names.remove_prefix(cut + 1);
    }
    return false;
}
inline bool NamesValue(const char* values, std::string_view valueName) {
    if (!values) return true;
    for (std::string_view list = values;;) {
        const size_t bar = list.find('|');
        if (SameName(list.substr(0, bar), valueName)) return true;
        if (bar == std::string_view::npos) return false;
        list.remove_prefix(bar + 1);
    }
}
}  // namespace keyplaces

// The place of the value valueName of rootName\keyPath among those the
// check fixes, or null.
inline const TCheckPlace* CheckValuePlace(std::string_view rootName, std::string_view keyPath,
                                          std::string_view valueName) {
    for (const TCheckPlace& place : kCheckPlaces) {
        if (place.kind == TCheckPlace::Kind::Subkeys) continue;
        if (keyplaces::Matches(rootName, keyPath, place, place.kind == TCheckPlace::Kind::SubkeyValues) &&
            keyplaces::NamesValue(place.values, valueName))
            return &place;
    }
    return nullptr;
}
inline bool IsCheckValuePlace(std::string_view rootName, std::string_view keyPath, std::string_view valueName) {
    return CheckValuePlace(rootName, keyPath, valueName) != nullptr;
}

// Whether path ("ROOT\\key\\...") is a key the check takes whole.
inline bool IsCheckKeyPlace(std::string_view path) {
    const size_t cut = path.find('\\');
    if (cut == std::string_view::npos) return false;
    for (const TCheckPlace& place : kCheckPlaces)
        if (place.kind == TCheckPlace::Kind::Subkeys &&
            keyplaces::Matches(path.substr(0, cut), path.substr(cut + 1), place, true, place.depth))
            return true;
    return false;
}

// Every key the quarantine takes whole and puts back: the scan's class
// registrations and the check's keys.
inline bool IsHeldKeyPlace(std::string_view path) { return IsInKeyPlaces(path) || IsCheckKeyPlace(path); }

}  // namespace tw
