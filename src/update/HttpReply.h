#pragma once
// HTTP as the live update speaks it: one GET with no header of the
// program's own, and a reply read so that its end is proven. A connection
// that breaks off looks, to the reader of a socket, much like one the
// server closed when it was done, and the first part of a database may
// well load; so a body counts as whole only when it ends where the server
// said it would: after the bytes its Content-Length announced, or at the
// last chunk of a chunked body and the empty line after it. A body that
// only ends when the connection does is never taken.
//
// Portable, so that the parser of these outside bytes is tested natively
// under the sanitizers and fed to the fuzzer; the sockets are in
// Download_win.cpp.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tw {

struct THttpUrl {
    std::string host;  // a name or a dotted address, as written
    unsigned port = 80;
    std::string path;  // from its first "/", the query included

    // The host as the Host header names it: with the port unless it is 80.
    std::string Authority() const;
};

// "http://host[:port][/path]". False for any other scheme, for a host that
// is no plain name or address, and for a path with blanks or control
// characters, which could not travel in a request line.
bool ParseHttpUrl(std::string_view url, THttpUrl& out);

// The URL a redirect's Location names, read against the URL it answered:
// "http://...", "//host/...", "/path" or a path relative to base's folder.
bool ResolveLocation(const THttpUrl& base, std::string_view location, THttpUrl& out);

// The request: the request line, the Host header that HTTP/1.1 requires,
// and "Connection: close", so that the server ends the connection after
// its reply and the reader can see that nothing follows the body. To a
// proxy the request line names the whole URL, as a proxy expects.
std::string HttpGetRequest(const THttpUrl& url, bool toProxy = false);

// Reads one reply as its bytes arrive. Only these replies come to an end:
//  - 200 with a Content-Length (at most maxBodyLength) once that many body
//    bytes arrived;
//  - 200 with "Transfer-Encoding: chunked" (HTTP/1.1 only) once the chunk
//    of size 0 and the empty line that ends its trailer arrived;
//  - a redirect (301, 302, 303, 307, 308) with a Location, once its head
//    arrived; its body is not read.
// Everything else is refused as soon as it shows: another status, a 200
// whose end could only be the connection's, both framings at once, a
// malformed head or chunk, a body over maxBodyLength, and any reply the
// connection ended before its end. A 200 is asked for on a connection the
// server closes after it, so any byte after its end refuses it too, even
// after Done: a server whose Content-Length is shorter than what it sends
// would otherwise give the first part of a file as the whole.
class THttpReplyReader {
public:
    enum class State { Reading, Done, Refused };

    explicit THttpReplyReader(size_t maxBodyLength) : maxBody_(maxBodyLength) {}

    State Feed(std::string_view bytes);
    // The server closed the connection.
    State Closed();
    State state() const { return state_; }

    int Status() const { return status_; }
    bool IsRedirect() const;
    const std::string& Location() const { return location_; }
    const std::string& Body() const { return body_; }
    std::string TakeBody() { return std::move(body_); }

    // Limits on what is no body: a head, a chunk-size line, a trailer.
    static constexpr size_t kMaxHeadLength = 64 * 1024;

private:
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Over };
    State Refuse() { return state_ = State::Refused; }
    State Finish() {
        stage_ = Stage::Over;
        return state_ = State::Done;
    }
    // Collects one line (LF ends it, a CR before it is dropped); true when
    // line_ holds a whole one.
    bool TakeLine(std::string_view& bytes);
    State HeadLine();
    State EndOfHead();
    State ChunkSizeLine();

    size_t maxBody_;
    State state_ = State::Reading;
    Stage stage_ = Stage::Head;
    std::string line_;
    size_t headLength_ = 0;  // head or trailer bytes so far
    bool statusSeen_ = false;
    bool http11_ = false;
    int status_ = 0;
    std::string location_;
    bool chunked_ = false;
    bool lengthKnown_ = false;
    size_t length_ = 0;    // the Content-Length, or what is left of a chunk
    std::string body_;
};

}  // namespace tw
