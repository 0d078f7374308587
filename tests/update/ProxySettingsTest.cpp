// What the browser's proxy setting means for the live update: which proxy
// plain HTTP goes through, and which hosts go direct.
#include "update/ProxySettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs tables of proxy settings and bypass lists through ParseProxyServer, IsProxyBypassed,
// MatchesWildcard and ProxyFor and compares each answer with the row's. The first tests take the
// two halves of the decision apart: which server a settings string names for plain HTTP, and
// whether a host is on the bypass list. The last joins them as ProxyFor does, with the on/off
// switch in front. The rows are independent; a new form of setting needs only a new row.
TEST(ProxySettings, TheServerForPlainHttp) {
    struct Case {
        const char* value;
        bool proxied;
        const char* host = "";
        // Stays 0 in rows that expect no proxy, where the loop never compares it. A proxied row
        // must give the port it expects, 80 where the value names none.
        unsigned port = 0;
    };
    // An entry for http beats a server for every protocol, even when it is empty:
    // "every:3128;http=proxy:8080" gives proxy:8080, and "http=;every:3128" goes direct. Ports 0
    // and 65536 lie just outside the accepted range.
    const Case cases[] = {
        {"proxy:8080", true, "proxy", 8080},
        {"proxy", true, "proxy", 80},
        {" proxy:8080 ", true, "proxy", 8080},
        {"10.0.0.1:3128", true, "10.0.0.1", 3128},
        {"http://proxy:3128", true, "proxy", 3128},
        {"HTTP://proxy:3128/", true, "proxy", 3128},
        {"http=proxy:8080;https=secure:443;ftp=files:21", true, "proxy", 8080},
        {"ftp=files:21;HTTP=proxy:8080", true, "proxy", 8080},
        {";; http = proxy:8080 ;", true, "proxy", 8080},
        {"http=proxy", true, "proxy", 80},
        // A server for every protocol beside entries for some.
        {"every:3128;ftp=files:21", true, "every", 3128},
        {"every:3128;http=proxy:8080", true, "proxy", 8080},
        // Per protocol, and none for HTTP: HTTP goes direct.
        {"https=secure:443;ftp=files:21", false},
        {"socks=socks:1080", false},
        // The user's word for HTTP, though it names nothing.
        {"http=;every:3128", false},
        {"", false},
        {" ; ", false},
        {"proxy:", false},
        {"proxy:0", false},
        {"proxy:65536", false},
        {"proxy:80x", false},
        {"user:secret@proxy:8080", false},
        {"proxy:8080/path", false},
        {"[::1]:8080", false},
        {"https://proxy:443", false},
        {"prox y:8080", false},
        {"proxy:8080\r\nX-Injected: 1", false},
    };
    for (const Case& c : cases) {
        tw::THttpUrl proxy;
        // ASSERT leaves the test at the first wrong row, so the host and port below are compared
        // only after an answer that was right.
        ASSERT_EQ(tw::ParseProxyServer(c.value, proxy), c.proxied) << c.value;
        if (!c.proxied) continue;
        EXPECT_EQ(proxy.host, c.host) << c.value;
        EXPECT_EQ(proxy.port, c.port) << c.value;
    }
}

TEST(ProxySettings, WhichHostsGoDirect) {
    struct Case {
        const char* bypass;
        const char* host;
        bool direct;
    };
    // The end of a pattern is tied to the end of the host. For "a*b*c" over "abcbc" the first c is
    // not the last character, so the second star has to take "cb" before the final c fits. "*.*.*"
    // needs two dots, and "a.b" has one.
    const Case cases[] = {
        {"", "updates.example", false},
        {"<local>", "intranet", true},
        {"<LOCAL>", "intranet", true},
        {"<local>", "updates.example", false},
        {"<local>", "127.0.0.1", false},
        {"*.example", "updates.example", true},
        {"*.example", "example", false},
        {"*.EXAMPLE", "Updates.Example", true},
        {"updates.example", "UPDATES.example", true},
        // A pattern matches the whole name, not its start.
        {"updates.example", "updates.example.evil", false},
        {"updates.example", "evil-updates.example", false},
        {"*example", "evilexample", true},
        {"10.*", "10.1.2.3", true},
        {"10.*", "110.1.2.3", false},
        {"*", "anything", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"a*b*c", "abcbc", true},
        {"*.*.*", "a.b", false},
        {"**.example", "x.example", true},
        {"foo; *.example ;bar", "x.example", true},
        {";;", "x.example", false},
        {"updates.example:80", "updates.example", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::IsProxyBypassed(c.bypass, c.host), c.direct) << c.bypass << " / " << c.host;
}

// A hostile list cannot make the matching run away: each star costs one
// pass over the host at most.
TEST(ProxySettings, ManyStarsOverALongName) {
    // The name is 100,000 letters and the pattern 1,000 stars, each followed by an a. A matcher
    // that went back to every earlier star would try combinations without practical end.
    const std::string host(100000, 'a');
    std::string pattern;
    for (int i = 0; i < 1000; ++i) pattern += "*a";
    EXPECT_TRUE(tw::MatchesWildcard(pattern, host));
    // The name holds no b, so this must fail after all the stars have matched, the case in which
    // backtracking costs the most.
    EXPECT_FALSE(tw::MatchesWildcard(pattern + "*b", host));
}

TEST(ProxySettings, TheProxyForAHost) {
    struct Case {
        const char* name;
        tw::TProxySettings settings;
        const char* host;
        const char* proxy;  // host:port, or "" for direct
    };
    // The two rows with the same bypass list differ by host alone: updates.example fits *.example,
    // while updates.test has a dot, so it is not <local>, and another ending, so it keeps the
    // proxy.
    const Case cases[] = {
        {"on", {true, "proxy:8080", ""}, "updates.example", "proxy:8080"},
        {"off", {false, "proxy:8080", ""}, "updates.example", ""},
        {"on, the host bypassed", {true, "proxy:8080", "<local>;*.example"}, "updates.example", ""},
        {"on, another host", {true, "proxy:8080", "<local>;*.example"}, "updates.test", "proxy:8080"},
        {"on, no server", {true, "", ""}, "updates.example", ""},
        {"on, a server that is none", {true, "proxy:none", ""}, "updates.example", ""},
    };
    for (const Case& c : cases) {
        tw::THttpUrl proxy;
        const bool proxied = tw::ProxyFor(c.settings, c.host, proxy);
        // Going direct becomes "" whatever the call left in proxy, so one comparison covers both
        // outcomes.
        EXPECT_EQ(proxied ? proxy.host + ":" + std::to_string(proxy.port) : "", c.proxy) << c.name;
    }
}

}  // namespace
