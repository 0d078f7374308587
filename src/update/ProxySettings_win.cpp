// The browser's proxy setting, where the system's browser keeps it for
// the current user.
#include "update/ProxySettings.h"

#include "win/RegKey.h"

namespace tw {

namespace {

const char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Far more than any list a person types into the browser's dialog; a
// value longer than this was not written by it, and reads as none.
constexpr size_t kMaxProxyValueLength = 16 * 1024;

std::string ReadText(const RegKey& key, const char* name) {
    std::string text;
    return key.QueryString(name, text, kMaxProxyValueLength) == ERROR_SUCCESS ? text : std::string();
}

}  // namespace

TProxySettings ReadProxySettings() {
    TProxySettings settings;
    RegKey key;
    if (!key.Open(HKEY_CURRENT_USER, kInternetSettings, KEY_QUERY_VALUE)) return settings;
    DWORD enable = 0;
    settings.enabled = key.QueryDword("ProxyEnable", enable) == ERROR_SUCCESS && enable != 0;
    settings.server = ReadText(key, "ProxyServer");
    settings.bypass = ReadText(key, "ProxyOverride");
    return settings;
}

}  // namespace tw
