// How the live update reads a reply and its URLs: a body is whole only
// where its end is proven.
#include "update/HttpReply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using State = tw::THttpReplyReader::State;

// One run's result, copied out after the reader was told of the connection's end. It holds its own
// string, so it stays valid once the reader is gone.
struct Outcome {
    State state;
    int status;
    std::string body;
};

// Feeds the reply in one piece or a byte at a time (going on after its end,
// as a socket does until the server closes), then tells the reader that
// the connection ended.
Outcome Read(const std::string& reply, size_t maxBody, bool byteWise) {
    // Each call gets a fresh reader with the row's own bound, so the byte-wise run can't inherit
    // anything from the run before it.
    tw::THttpReplyReader reader(maxBody);
    if (byteWise) {
        // Stops at Refused but not at Done: with a length of 5 and "hello!", the sixth byte must
        // still reach the reader, since it is what turns the reply into a refusal. For an empty
        // reply the loop makes no Feed call at all.
        for (size_t i = 0; i < reply.size() && reader.state() != State::Refused; ++i)
            reader.Feed(std::string_view(reply).substr(i, 1));
    } else {
        // Here the reader must find the head, the body and whatever follows within a single call.
        reader.Feed(reply);
    }
    // Has to come before the state is read. With 3 of 5 announced bytes in, only the close shows
    // that the other 2 won't come. After a refusal it is called too, and the reply must stay
    // refused.
    reader.Closed();
    return {reader.state(), reader.Status(), reader.Body()};
}

// Runs each reply twice through Read and compares the verdict, plus the body where the reply
// counts as whole. A 200 is Done only if a Content-Length is met exactly, or a chunk of size 0 and
// the empty line after its trailer arrive; the close by itself proves nothing.
TEST(HttpReply, WhereABodyEnds) {
    struct Case {
        const char* name;
        // A std::string, so that a row can build its reply, as the one with 70000 bytes and no
        // line end does.
        std::string reply;
        State state;
        // Compared only in rows that expect Done. The redirect row leaves it empty, so the text
        // after that head must not turn up as a body.
        std::string body = "";
        // The bound is inclusive: at 10, a length of 10 passes and 11 is refused. It covers the
        // sum of the chunks, so 6 + 5 is refused though each would fit. The overflow rows pass the
        // largest size_t to keep the bound out of play: 184467440737095516160 is 10 times 2^64 and
        // would wrap to 0, making the empty body look whole.
        size_t maxBody = 1000;
    };
    // Some chunk rows traced: "A" is hex for 10, the length of "0123456789", and what follows the
    // semicolon is ignored. An announced 9 swallows "hello", the line end, the "0" and a carriage
    // return, so no last chunk is left to find. An announced 3 takes "hel" and meets "lo" where a
    // line end is due.
    const Case cases[] = {
        {"a length, all of it", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", State::Done, "hello"},
        // Once taken as "hello": a Content-Length shorter than the body
        // passed the first part of a file as the whole.
        {"a length, with more after it", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello world",
         State::Refused},
        {"a length, one byte more", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello!", State::Refused},
        {"a length of 0, with a body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nx", State::Refused},
        {"a length of 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", State::Done, ""},
        {"a length, bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", State::Done, "hi"},
        {"a length, names in any case, blanks around values",
         "HTTP/1.0 200 OK\r\ncontent-LENGTH: \t2 \r\n\r\nhi", State::Done, "hi"},
        {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nhi",
         State::Done, "hi"},
        {"a length, cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", State::Refused},
        {"no length: only the connection's end", "HTTP/1.1 200 OK\r\n\r\nhello", State::Refused},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", State::Refused},
        {"a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello", State::Refused},
        {"an empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n", State::Refused},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nhey", State::Refused},
        {"a length over the bound", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world",
         State::Refused, "", 10},
        {"a length of exactly the bound", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhelloworld",
         State::Done, "helloworld", 10},
        {"a length that overflows", "HTTP/1.1 200 OK\r\nContent-Length: 184467440737095516160\r\n\r\n",
         State::Refused, "", static_cast<size_t>(-1)},

        {"chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
         State::Done, "hello world"},
        {"chunks: hex sizes, extensions, a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\nA;name=x\r\n0123456789\r\n0 ; last\r\n"
         "Trailer-Field: 1\r\n\r\n",
         State::Done, "0123456789"},
        {"chunks, with more after the trailer's end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n",
         State::Refused},
        {"chunks without the last one", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         State::Refused},
        {"the last chunk without its empty line",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n", State::Refused},
        {"a chunk shorter than announced",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nhello\r\n0\r\n\r\n", State::Refused},
        {"a chunk longer than announced",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n", State::Refused},
        {"a chunk size that is no number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\nhello\r\n0\r\n\r\n", State::Refused},
        {"a chunk size with a sign", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n+5\r\nhello\r\n0\r\n\r\n",
         State::Refused},
        {"chunks over the bound",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nhello \r\n5\r\nworld\r\n0\r\n\r\n",
         State::Refused, "", 10},
        {"a chunk size that overflows",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n", State::Refused, "",
         static_cast<size_t>(-1)},
        {"chunks in HTTP/1.0", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
         State::Refused},
        {"chunks and a length",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
         State::Refused},
        {"another coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\nhi",
         State::Refused},
        {"chunked twice",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         State::Refused},

        {"a redirect ends at its head", "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\nanything", State::Done},
        {"a redirect without a Location", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", State::Refused},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", State::Refused},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", State::Refused},
        {"an interim reply", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi",
         State::Refused},
        {"no status line", "Content-Length: 2\r\n\r\nhi", State::Refused},
        {"another protocol", "ICY 200 OK\r\nContent-Length: 2\r\n\r\nhi", State::Refused},
        {"HTTP/2 text", "HTTP/2 200\r\nContent-Length: 2\r\n\r\nhi", State::Refused},
        {"a status of two digits", "HTTP/1.1 20 OK\r\nContent-Length: 2\r\n\r\nhi", State::Refused},
        {"a status without a reason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nhi", State::Done, "hi"},
        {"a header without a colon", "HTTP/1.1 200 OK\r\nContent-Length 2\r\n\r\nhi", State::Refused},
        {"a folded header", "HTTP/1.1 200 OK\r\nX-A: 1\r\n Content-Length: 2\r\n\r\nhi", State::Refused},
        {"a head that never ends", "HTTP/1.1 200 OK\r\n" + std::string(70000, 'x'), State::Refused},
        {"nothing at all", "", State::Refused},
    };
    for (const Case& c : cases) {
        // The byte-wise run splits status line, header names, chunk sizes and CR LF pairs across
        // Feed calls, so the reader must carry its position over; both runs have to agree.
        for (const bool byteWise : {false, true}) {
            const Outcome o = Read(c.reply, c.maxBody, byteWise);
            // Both runs share the row's name, so a failure message needs this to tell them apart.
            const std::string how = byteWise ? " (a byte at a time)" : "";
            EXPECT_EQ(o.state, c.state) << c.name << how;
            // A refused reply may have gathered part of a body first; the test makes no claim
            // about what is left of it.
            if (c.state == State::Done) {
                EXPECT_EQ(o.body, c.body) << c.name << how;
            }
        }
    }
}

// Blanks and line breaks are refused because host and path go into the request's text, where a CR
// LF would start a header line of its own. Ports run from 1 to 65535, and a colon with no digits
// after it is refused rather than read as 80.
TEST(HttpReply, Urls) {
    struct Case {
        const char* url;
        bool ok;
        const char* host = "";
        unsigned port = 80;
        const char* path = "";
    };
    const Case cases[] = {
        {"http://updates.example/updates/spyware/reference.dat", true, "updates.example", 80,
         "/updates/spyware/reference.dat"},
        {"HTTP://127.0.0.1:8080/a?b=c#frag", true, "127.0.0.1", 8080, "/a?b=c"},
        {"http://host", true, "host", 80, "/"},
        {"http://host?x", true, "host", 80, "/?x"},
        {"https://host/", false},
        {"ftp://host/", false},
        {"http://", false},
        {"http://user@host/", false},
        {"http://host:0/", false},
        {"http://host:65536/", false},
        {"http://host:/", false},
        {"http://host:80x/", false},
        {"http://ho st/", false},
        {"http://host/a b", false},
        {"http://host/a\r\nX-Injected: 1", false},
    };
    for (const Case& c : cases) {
        tw::THttpUrl url;
        // ASSERT ends the test here, since after a wrong verdict the fields below would mean
        // nothing.
        ASSERT_EQ(tw::ParseHttpUrl(c.url, url), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
        EXPECT_EQ(url.path, c.path) << c.url;
    }
}

TEST(HttpReply, Redirects) {
    tw::THttpUrl base;
    ASSERT_TRUE(tw::ParseHttpUrl("http://Updates.example:8080/updates/spyware/reference.dat?v=1", base));
    // The base has a port other than 80, a directory and a query, so a row shows which parts a
    // Location takes over and which it replaces.
    struct Case {
        const char* location;
        bool ok;
        const char* url = "";  // host:port/path
    };
    // "new.dat" replaces all after the base's last slash, "?v=1" included. A Location that names a
    // host doesn't inherit 8080: without a port it gets 80. Another host is accepted, another
    // scheme is not.
    const Case cases[] = {
        {"/mirror/reference.dat", true, "Updates.example:8080/mirror/reference.dat"},
        {"new.dat", true, "Updates.example:8080/updates/spyware/new.dat"},
        {"  new.dat#top ", true, "Updates.example:8080/updates/spyware/new.dat"},
        {"http://updates.EXAMPLE:8080/x", true, "updates.EXAMPLE:8080/x"},
        {"//updates.example:8080/x", true, "updates.example:8080/x"},
        {"http://updates.example/x", true, "updates.example:80/x"},
        {"http://elsewhere.example:8080/x", true, "elsewhere.example:8080/x"},
        {"//elsewhere.example/x", true, "elsewhere.example:80/x"},
        {"http://elsewhere.example:8080", true, "elsewhere.example:8080/"},
        {"http://ho\r\nst/x", false},
        {"https://updates.example:8080/x", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"/a b", false},
    };
    for (const Case& c : cases) {
        tw::THttpUrl url;
        ASSERT_EQ(tw::ResolveLocation(base, c.location, url), c.ok) << c.location;
        if (!c.ok) continue;
        // Nothing is put between port and path, so the match also proves that the path starts with
        // "/".
        EXPECT_EQ(url.host + ":" + std::to_string(url.port) + url.path, c.url) << c.location;
    }
}

// The request line, the Host and the close that lets the body's end be
// proven; to a proxy, the whole URL.
TEST(HttpReply, TheRequestCarriesOnlyWhatHttpNeeds) {
    struct Case {
        const char* url;
        bool toProxy;
        const char* request;
    };
    // The proxy changes only the request line; Host still names the URL's server. Port 80 is left
    // out of both, 8080 is written in both.
    const Case cases[] = {
        {"http://updates.example/updates/spyware/reference.dat", false,
         "GET /updates/spyware/reference.dat HTTP/1.1\r\nHost: updates.example\r\nConnection: close\r\n\r\n"},
        {"http://127.0.0.1:8080/", false, "GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nConnection: close\r\n\r\n"},
        {"http://updates.example/updates/spyware/reference.dat", true,
         "GET http://updates.example/updates/spyware/reference.dat HTTP/1.1\r\nHost: updates.example\r\n"
         "Connection: close\r\n\r\n"},
        {"http://127.0.0.1:8080/a?b=c", true,
         "GET http://127.0.0.1:8080/a?b=c HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nConnection: close\r\n\r\n"},
    };
    for (const Case& c : cases) {
        tw::THttpUrl url;
        ASSERT_TRUE(tw::ParseHttpUrl(c.url, url)) << c.url;
        // Compares the whole text, so an extra header, another order or a missing final empty line
        // fails.
        EXPECT_EQ(tw::HttpGetRequest(url, c.toProxy), c.request) << c.url;
    }
}

}  // namespace
