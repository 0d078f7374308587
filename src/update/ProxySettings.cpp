#include "update/ProxySettings.h"

#include "base/Text.h"

namespace tw {

namespace {

// Calls take(entry) for each trimmed, non-empty entry of a ';'-separated
// list, until it returns true; whether one did.
template <typename F>
bool AnyEntry(std::string_view list, F take) {
    while (!list.empty()) {
        const size_t end = list.find(';');
        const std::string entry = Trim(list.substr(0, end));
        if (!entry.empty() && take(entry)) return true;
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return false;
}

// "host[:port]" or "http://host[:port][/]": a server to connect to, no more.
bool ParseServer(std::string_view text, THttpUrl& proxy) {
    constexpr std::string_view kScheme = "http://";
    const bool schemed = text.size() >= kScheme.size() && SameName(text.substr(0, kScheme.size()), kScheme);
    THttpUrl url;
    if (!ParseHttpUrl(schemed ? std::string(text) : std::string(kScheme) + std::string(text), url) ||
        url.path != "/")
        return false;
    proxy = std::move(url);
    return true;
}

}  // namespace

bool ParseProxyServer(std::string_view value, THttpUrl& proxy) {
    // An "http=" entry, even one that reads as nothing, is the user's word
    // for HTTP: the entry for every protocol does not stand in for it.
    std::string http, every;
    const bool perProtocol = AnyEntry(value, [&](std::string_view entry) {
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (every.empty()) every = std::string(entry);
            return false;
        }
        if (!SameName(Trim(entry.substr(0, equals)), "http")) return false;
        http = Trim(entry.substr(equals + 1));
        return true;
    });
    const std::string& server = perProtocol ? http : every;
    return !server.empty() && ParseServer(server, proxy);
}

bool MatchesWildcard(std::string_view pattern, std::string_view text) {
    // Greedy, going back only to the last star: what an earlier star
    // swallowed never needs to change, so each star costs one pass.
    size_t p = 0, t = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && UpperAscii(pattern[p]) == UpperAscii(text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsProxyBypassed(std::string_view bypass, std::string_view host) {
    return AnyEntry(bypass, [&](std::string_view pattern) {
        if (SameName(pattern, "<local>")) return host.find('.') == std::string_view::npos;
        return MatchesWildcard(pattern, host);
    });
}

bool ProxyFor(const TProxySettings& settings, std::string_view host, THttpUrl& proxy) {
    return settings.enabled && !IsProxyBypassed(settings.bypass, host) &&
           ParseProxyServer(settings.server, proxy);
}

}  // namespace tw
