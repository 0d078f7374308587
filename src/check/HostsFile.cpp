#include "check/HostsFile.h"

#include "base/Text.h"

#include <utility>

namespace tw {

namespace {

// Spaces, tabs and every other control character, NUL among them: a name
// never holds one, and a file that a fault filled with NULs then reads as
// blank lines instead of as names.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAllBlank(std::string_view text) {
    for (const char c : text)
        if (!IsBlank(c)) return false;
    return true;
}

// Where a name goes nowhere: this machine, or no address at all. Only
// these writings count; any other writing is flagged, since what a
// resolver makes of it is not for us to guess.
bool IsNowhere(std::string_view address) {
    return address == "0.0.0.0" || address == "127.0.0.1" || address == "::" || address == "::1";
}

// The address, the names and what the entry is, out of a line's text
// before its comment.
void ReadEntry(std::string_view content, bool whole, THostsEntry& entry) {
    bool first = true;
    for (size_t at = 0; at < content.size();) {
        while (at < content.size() && IsBlank(content[at])) ++at;
        const size_t start = at;
        while (at < content.size() && !IsBlank(content[at])) ++at;
        if (at == start) break;
        const std::string_view token = content.substr(start, at - start);
        if (first) entry.address = std::string(token);
        else entry.names.emplace_back(token);
        first = false;
    }
    entry.addressKind = IsIPv4Address(entry.address)   ? THostsAddressKind::IPv4
                        : IsIPv6Address(entry.address) ? THostsAddressKind::IPv6
                                                       : THostsAddressKind::None;
    bool othersThanLocalhost = false;
    for (const std::string& name : entry.names)
        if (!SameName(name, "localhost")) othersThanLocalhost = true;
    if (!whole || entry.addressKind == THostsAddressKind::None || entry.names.empty())
        entry.kind = THostsEntryKind::Malformed;
    else if (!othersThanLocalhost)
        entry.kind = THostsEntryKind::Local;
    else
        entry.kind = IsNowhere(entry.address) ? THostsEntryKind::Block : THostsEntryKind::Redirect;
}

}  // namespace

bool IsIPv4Address(std::string_view text) {
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        const size_t start = at;
        unsigned value = 0;
        while (at < text.size() && IsDigit(text[at]) && at - start < 3) value = value * 10 + (text[at++] - '0');
        if (at == start || value > 255) return false;
    }
    return at == text.size();
}

bool IsIPv6Address(std::string_view text) {
    if (text.size() < 2 || text.size() > 45) return false;
    size_t at = 0, groups = 0;
    bool gap = false;
    if (text[0] == ':') {
        if (text[1] != ':') return false;
        gap = true;
        at = 2;
    }
    while (at < text.size()) {
        const size_t start = at;
        while (at < text.size() && HexDigitValue(text[at]) >= 0 && at - start < 5) ++at;
        if (at < text.size() && text[at] == '.') {
            // The last 32 bits as a dotted quad: two groups, and the end.
            if (!IsIPv4Address(text.substr(start))) return false;
            groups += 2;
            break;
        }
        if (at == start || at - start > 4) return false;
        ++groups;
        if (at == text.size()) break;
        if (text[at++] != ':' || at == text.size()) return false;
        if (text[at] == ':') {
            if (gap) return false;
            gap = true;
            ++at;
        }
    }
    // The gap stands for one group at least.
    return gap ? groups <= 7 : groups == 8;
}

namespace {

// The first blank-separated word of text.
std::string_view FirstWord(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    return text.substr(start, at - start);
}

THostsFile ReadLines(std::string_view bytes, bool redirectsOnly) {
    THostsFile file;
    if (bytes.size() > kMaxHostsFileLength) {
        bytes = bytes.substr(0, kMaxHostsFileLength);
        file.cut = true;
    }
    size_t names = 0, lineNumber = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t lf = FindByte(bytes.substr(at), '\n');
        std::string_view line = bytes.substr(at, lf);
        at = lf == std::string_view::npos ? bytes.size() : at + lf + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The whole line decides whether it is blank: an address after a
        // run of blanks longer than the bound is still an entry.
        const std::string_view content = line.substr(0, FindByte(line, '#'));
        if (IsAllBlank(content)) continue;
        // A blocking list's lines all send names nowhere: told apart by
        // their first word, with nothing made of them.
        if (redirectsOnly && IsNowhere(FirstWord(content))) continue;
        const bool whole = line.size() <= kMaxHostsLineLength;
        THostsEntry entry;
        entry.line = lineNumber;
        entry.text = std::string(line.substr(0, kMaxHostsLineLength));
        ReadEntry(content.substr(0, kMaxHostsLineLength), whole, entry);
        if (redirectsOnly && entry.kind != THostsEntryKind::Redirect) continue;
        if (file.entries.size() == kMaxHostsEntries || entry.names.size() > kMaxHostsNames - names) {
            file.cut = true;
            break;
        }
        names += entry.names.size();
        file.entries.push_back(std::move(entry));
    }
    return file;
}

}  // namespace

THostsFile ReadHostsFile(std::string_view bytes) { return ReadLines(bytes, false); }

THostsFile ReadHostsRedirects(std::string_view bytes) { return ReadLines(bytes, true); }

}  // namespace tw
