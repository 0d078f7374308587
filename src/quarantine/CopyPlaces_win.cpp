/*
 * Works out where the hosts file lies and decides whether a path is one of the three files a held
 * copy may be written back over. Both functions start from the Windows folder and give up when it
 * is unknown.
 */
#include "quarantine/CopyPlaces.h"

#include "base/Text.h"
#include "quarantine/RegistrySave.h"
#include "sys/OptionalEntry.h"
#include "sys/SystemFolders.h"
#include "sys/TextForms.h"
#include "win/RegKey.h"

#include <windows.h>

namespace tw {

namespace {

// The text of a REG_SZ or REG_EXPAND_SZ value read by ReadNamedValue (on
// the NT family, UTF-16), to its first terminator, with its variables
// expanded.
std::string ExpandedText(const TRegValue& value) {
    std::wstring text(reinterpret_cast<const wchar_t*>(value.data.data()), value.data.size() / sizeof(wchar_t));
    // Registry text may lack a terminator or carry several, so the search for one is bounded by
    // the data's own length.
    text.resize(wcsnlen(text.c_str(), text.size()));
    const std::string utf8 = Utf8OfWide(text.c_str(), static_cast<int>(text.size()));
    return value.type == REG_EXPAND_SZ ? ExpandedEnvironmentStrings(utf8) : utf8;
}

}  // namespace

std::string HostsFilePath() {
    const std::string windows = WindowsFolder();
    if (windows.empty()) return {};
    if (!IsNtFamily()) return windows + "\\hosts";
    std::string folder = windows + "\\system32\\drivers\\etc";
    RegKey key;
    TRegValue value;
    if (key.Open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters") &&
        ReadNamedValue(key.get(), "DataBasePath", value) == ERROR_SUCCESS &&
        (value.type == REG_SZ || value.type == REG_EXPAND_SZ)) {
        // Trailing backslashes go because one is added below: "D:\etc\" gives "D:\etc\hosts". A
        // value that is empty or only backslashes leaves the default folder in place.
        std::string named = ExpandedText(value);
        while (!named.empty() && named.back() == '\\') named.pop_back();
        if (!named.empty()) folder = std::move(named);
    }
    return folder + "\\hosts";
}

bool IsCheckCopyPlace(const std::string& path) {
    const std::string windows = WindowsFolder();
    // Without this, the places below would shrink to "\win.ini" and "\system.ini".
    if (windows.empty()) return false;
    const std::string hosts = HostsFilePath();
    for (const std::string& place : {hosts, windows + "\\win.ini", windows + "\\system.ini"})
        if (!place.empty() && SameName(path, place)) return true;
    return false;
}

}  // namespace tw
