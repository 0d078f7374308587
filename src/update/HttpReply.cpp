/*
 * Splits URLs into host, port and path, writes the GET request for them, and reads the reply piece
 * by piece. Feed is a state machine: each pass hands the remaining bytes to the current stage,
 * which takes its share and moves on, from the head either to a counted body or round the size,
 * data and end of each chunk to the trailer. A line cut between two pieces gathers in line_ until
 * its LF comes. The URL parsers write their result only on success, so a failed call leaves the
 * caller's URL as it was.
 */
#include "update/HttpReply.h"

#include "base/Text.h"

#include <algorithm>

namespace tw {

namespace {

constexpr size_t kMaxChunkSizeLine = 1024;  // the size and its extensions

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// value = value * base + digit, unless that would pass limit.
bool AppendDigit(size_t& value, size_t digit, size_t base, size_t limit) {
    // The bound is tested before multiplying, so nothing overflows. With base 10 and limit 100,
    // value 10 takes a 0, as (100 - 0) / 10 is 10, but not a 1, as (100 - 1) / 10 is 9. The first
    // test keeps limit - digit from wrapping.
    if (digit > limit || value > (limit - digit) / base) return false;
    value = value * base + digit;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A path goes into the request line as it is: a blank would end it early,
// a line break would start a header of the server's choosing.
bool IsPlainPath(std::string_view path) {
    for (const char c : path) {
        // Where char is signed, a byte from 0x80 up would be negative and fail as a control
        // character; as unsigned it passes.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

bool IsPlainHost(std::string_view host) {
    if (host.empty()) return false;
    for (const char c : host)
        if (!(IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.'))
            return false;
    return true;
}

std::string_view WithoutFragment(std::string_view text) {
    const size_t hash = text.find('#');
    return hash == std::string_view::npos ? text : text.substr(0, hash);
}

// "host[:port][/path]", what follows "http://" or "//".
bool ParseAuthorityAndPath(std::string_view text, THttpUrl& out) {
    // The fragment goes first: in "host#a/b" the "/" would otherwise end the authority at
    // "host#a".
    text = WithoutFragment(text);
    const size_t end = text.find_first_of("/?");
    const std::string_view authority = text.substr(0, end);
    std::string_view path = end == std::string_view::npos ? std::string_view() : text.substr(end);
    THttpUrl url;
    const size_t colon = authority.find(':');
    url.host = std::string(authority.substr(0, colon));
    if (!IsPlainHost(url.host)) return false;
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // Five digits at most keep value within 99999, so it cannot overflow before the range
        // test.
        if (port.empty() || port.size() > 5) return false;
        unsigned value = 0;
        for (const char c : port) {
            if (!IsDigit(c)) return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value == 0 || value > 65535) return false;
        url.port = value;
    }
    // The path starts with "/" in each case: "host" gives "/", and "host?x=1" gives "/?x=1".
    url.path = path.empty() ? "/" : path.front() == '?' ? "/" + std::string(path) : std::string(path);
    if (!IsPlainPath(url.path)) return false;
    out = std::move(url);
    return true;
}

}  // namespace

std::string THttpUrl::Authority() const {
    return port == 80 ? host : host + ":" + std::to_string(port);
}

bool ParseHttpUrl(std::string_view url, THttpUrl& out) {
    constexpr std::string_view kScheme = "http://";
    if (url.size() < kScheme.size() || !SameName(url.substr(0, kScheme.size()), kScheme)) return false;
    return ParseAuthorityAndPath(url.substr(kScheme.size()), out);
}

bool ResolveLocation(const THttpUrl& base, std::string_view location, THttpUrl& out) {
    location = WithoutFragment(TrimBlanks(location));
    if (location.empty()) return false;
    // Must come before the test for a single "/", which would take the host for a folder.
    if (location.substr(0, 2) == "//") return ParseAuthorityAndPath(location.substr(2), out);
    if (location.front() != '/') {
        // A scheme of its own: only plain HTTP is spoken here.
        const size_t colon = location.find(':');
        if (colon != std::string_view::npos && location.find('/') > colon)
            return ParseHttpUrl(location, out);
    }
    // Host and port carry over from base. As this is a copy, out may be the same object as base.
    THttpUrl url = base;
    if (location.front() == '/') {
        url.path = std::string(location);
    } else {
        // The query is cut off before the last "/" is sought, since it may hold one itself: "d"
        // against "/a/b?x=/c" gives "/a/d".
        const std::string_view basePath = std::string_view(base.path).substr(0, base.path.find('?'));
        url.path = std::string(basePath.substr(0, basePath.rfind('/') + 1)) + std::string(location);
    }
    if (!IsPlainPath(url.path)) return false;
    out = std::move(url);
    return true;
}

std::string HttpGetRequest(const THttpUrl& url, bool toProxy) {
    // Expects a URL that ParseHttpUrl or ResolveLocation filled; a default THttpUrl has an empty
    // path, which would leave the request line without a target.
    const std::string target = toProxy ? "http://" + url.Authority() + url.path : url.path;
    return "GET " + target + " HTTP/1.1\r\nHost: " + url.Authority() + "\r\nConnection: close\r\n\r\n";
}

// ---- the reply

bool THttpReplyReader::IsRedirect() const {
    return status_ == 301 || status_ == 302 || status_ == 303 || status_ == 307 || status_ == 308;
}

// Adds to line_ and never clears it, so the caller must empty it before the next line. A CR stays
// in line_ until the LF arrives, so a pair split between two pieces is still dropped whole.
bool THttpReplyReader::TakeLine(std::string_view& bytes) {
    const size_t lf = bytes.find('\n');
    const size_t take = lf == std::string_view::npos ? bytes.size() : lf + 1;
    line_.append(bytes.data(), take);
    bytes.remove_prefix(take);
    if (lf == std::string_view::npos) return false;
    line_.pop_back();
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return true;
}

THttpReplyReader::State THttpReplyReader::Feed(std::string_view bytes) {
    while (state_ == State::Reading && !bytes.empty()) {
        switch (stage_) {
            case Stage::Body: {
                // Cannot wrap: this stage is entered with an empty body and a length above 0, and
                // takes no more than is missing. Surplus bytes stay for the check after the loop.
                const size_t take = std::min(length_ - body_.size(), bytes.size());
                body_.append(bytes.data(), take);
                bytes.remove_prefix(take);
                if (body_.size() == length_) Finish();
                break;
            }
            case Stage::ChunkData: {
                const size_t take = std::min(length_, bytes.size());
                body_.append(bytes.data(), take);
                bytes.remove_prefix(take);
                length_ -= take;
                if (length_ == 0) stage_ = Stage::ChunkEnd;
                break;
            }
            case Stage::Head:
            case Stage::Trailer: {
                const bool whole = TakeLine(bytes);
                // Tested on an unfinished line too; a line that never ends would otherwise grow
                // line_ without limit.
                if (headLength_ + line_.size() > kMaxHeadLength) return Refuse();
                if (!whole) break;
                headLength_ += line_.size() + 2;
                if (stage_ == Stage::Trailer) {
                    if (line_.empty()) Finish();
                } else if (HeadLine() != State::Reading) {
                    break;
                }
                // Also needed after the head's last line, as the chunk-size stage must start with
                // an empty line_.
                line_.clear();
                break;
            }
            case Stage::ChunkSize: {
                const bool whole = TakeLine(bytes);
                if (line_.size() > kMaxChunkSizeLine) return Refuse();
                if (whole && ChunkSizeLine() != State::Reading) return state_;
                break;
            }
            case Stage::ChunkEnd: {
                // Nothing but the line end may follow a chunk's data: more
                // bytes mean the chunk was longer than it said.
                const bool whole = TakeLine(bytes);
                // An unfinished line may hold only a CR that still waits for its LF.
                if (whole ? !line_.empty() : !(line_.empty() || line_ == "\r")) return Refuse();
                if (whole) stage_ = Stage::ChunkSize;
                break;
            }
            case Stage::Over:
                return state_;
        }
    }
    // A redirect's body is not read; a 200 has nothing after its end.
    if (state_ == State::Done && !bytes.empty() && !IsRedirect()) return Refuse();
    return state_;
}

THttpReplyReader::State THttpReplyReader::Closed() {
    // Bytes read before a refusal stay in body_, so check the state before using the body.
    return state_ == State::Reading ? Refuse() : state_;
}

THttpReplyReader::State THttpReplyReader::HeadLine() {
    const std::string_view line = line_;
    if (!statusSeen_) {
        // "HTTP/1.x nnn" and, after a blank, the reason.
        statusSeen_ = true;
        // The length test comes first and makes the fixed positions valid. "HTTP/1.1 200 OK" has
        // its minor version at 7 and its status at 9 to 11.
        if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || !IsDigit(line[7]) || line[8] != ' ' ||
            !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]) ||
            (line.size() > 12 && line[12] != ' '))
            return Refuse();
        http11_ = line[7] != '0';
        status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
        return state_;
    }
    if (line.empty()) return EndOfHead();
    // A continuation line is obsolete, and a way to hide a header.
    const size_t colon = line.find(':');
    if (IsBlank(line.front()) || colon == std::string_view::npos || colon == 0) return Refuse();
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (SameName(name, "Content-Length")) {
        // Two lengths that differ leave the end open to either reading.
        if (value.empty()) return Refuse();
        size_t length = 0;
        for (const char c : value)
            if (!IsDigit(c) || !AppendDigit(length, static_cast<size_t>(c - '0'), 10, maxBody_))
                return Refuse();
        // A repeated header with the same number is accepted.
        if (lengthKnown_ && length != length_) return Refuse();
        lengthKnown_ = true;
        length_ = length;
    } else if (SameName(name, "Transfer-Encoding")) {
        // Only "chunked" alone: any other coding would need decoding first.
        if (chunked_ || !SameName(value, "chunked")) return Refuse();
        chunked_ = true;
    } else if (SameName(name, "Location")) {
        if (location_.empty()) location_ = std::string(value);
    }
    return state_;
}

THttpReplyReader::State THttpReplyReader::EndOfHead() {
    if (IsRedirect()) return location_.empty() ? Refuse() : Finish();
    if (status_ != 200) return Refuse();
    // Both framings at once is how a reply is smuggled past a reader that
    // trusts the other one.
    if (chunked_ == lengthKnown_) return Refuse();
    if (chunked_) {
        if (!http11_) return Refuse();
        stage_ = Stage::ChunkSize;
        return state_;
    }
    // Finished here because the Body stage runs only when bytes arrive, and for an empty body none
    // may come.
    if (length_ == 0) return Finish();
    stage_ = Stage::Body;
    return state_;
}

THttpReplyReader::State THttpReplyReader::ChunkSizeLine() {
    const std::string_view line = line_;
    size_t size = 0;
    size_t i = 0;
    // The limit is the room left for the whole body, not for one chunk: with 100 bytes left, "64"
    // (100) passes and "65" (101) is refused.
    for (; i < line.size() && HexDigitValue(line[i]) >= 0; ++i)
        if (!AppendDigit(size, static_cast<size_t>(HexDigitValue(line[i])), 16, maxBody_ - body_.size()))
            return Refuse();
    if (i == 0) return Refuse();
    std::string_view rest = TrimBlanks(line.substr(i));
    if (!rest.empty() && rest.front() != ';') return Refuse();
    line_.clear();
    if (size == 0) {
        stage_ = Stage::Trailer;
        // The trailer gets the full limit for itself, without the head's bytes.
        headLength_ = 0;
        return state_;
    }
    length_ = size;
    stage_ = Stage::ChunkData;
    return state_;
}

}  // namespace tw
