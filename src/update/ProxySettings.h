#pragma once
// The proxy the user set for the system's browser, as the live update
// uses it. Users behind a proxy set it once, in the browser's dialog, and
// expect every program to go the same way; a download that went direct
// would fail on exactly the networks whose users cannot fix it.
//
// Only the manual setting is read: the proxy server and its bypass list.
// An automatic configuration script (a PAC file) would need a JavaScript
// engine and is not followed; the update then goes direct.
//
// The values come from the registry, where any program may have written
// anything: a value that does not read as a proxy means no proxy, and the
// matching never backtracks without bound.

#include "update/HttpReply.h"

#include <string>
#include <string_view>

namespace tw {

// What the browser stores, as it stores it.
struct TProxySettings {
    bool enabled = false;  // ProxyEnable
    std::string server;    // ProxyServer: "host:port", or "http=host:port;https=...;ftp=..."
    std::string bypass;    // ProxyOverride: "pattern;pattern;<local>"
};

// The proxy that plain HTTP goes through, out of a ProxyServer value: its
// "http=" entry, else its entry for every protocol (one without "="). A
// missing port is 80; "http://" before the host is allowed. False when
// HTTP goes direct: no such entry, or one that is no host and port.
bool ParseProxyServer(std::string_view value, THttpUrl& proxy);

// Whether host goes direct by the bypass list: a pattern matches the whole
// host name, '*' standing for any run of characters, letters in either
// case; "<local>" matches any name without a dot.
bool IsProxyBypassed(std::string_view bypass, std::string_view host);

// '*' for any run of characters (none too), the rest equal without regard
// to ASCII case. Linear in the text for each star; no recursion.
bool MatchesWildcard(std::string_view pattern, std::string_view text);

// The proxy a request to host goes through; false when it goes direct.
// Decided again for every host a redirect leads to.
bool ProxyFor(const TProxySettings& settings, std::string_view host, THttpUrl& proxy);

#ifdef _WIN32
// The current user's browser setting, read now (ProxySettings_win.cpp).
// Missing or unreadable values read as no proxy.
TProxySettings ReadProxySettings();
#endif

}  // namespace tw
