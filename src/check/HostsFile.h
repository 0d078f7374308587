#pragma once
// The hosts file, read from its bytes: what each line maps, and the lines a
// user should look at. Adware writes lines here that send a search or an
// update site to its own server; blocking lists write tens of thousands of
// lines that send unwanted names nowhere.
//
// The file is anyone's to write, so it is read within bounds: a blocking
// list of a few hundred thousand lines reads whole, while a file of 50 MB,
// or one full of NULs, is read in bounded time and memory and says it was
// cut. Addresses are classified as written, never resolved.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// No more of the file is read than this, nor more entries, names or bytes
// of one line kept. The largest blocking lists in use are about 5 MB in
// some 150,000 lines of one or two names each.
constexpr size_t kMaxHostsFileLength = 16 * 1024 * 1024;
constexpr size_t kMaxHostsEntries = 250000;
constexpr size_t kMaxHostsNames = 500000;
constexpr size_t kMaxHostsLineLength = 4096;

enum class THostsAddressKind { None, IPv4, IPv6 };

enum class THostsEntryKind {
    Local,      // only localhost, to any address
    Redirect,   // another name to an address that is not this machine or nowhere
    Block,      // another name to 0.0.0.0, 127.0.0.1, :: or ::1: sent nowhere
    Malformed,  // no address, no name, or a line too long to be read whole
};

struct THostsEntry {
    size_t line = 0;  // from 1
    std::string address;
    THostsAddressKind addressKind = THostsAddressKind::None;
    std::vector<std::string> names;
    std::string text;  // the line as stored, without its line end; at most kMaxHostsLineLength bytes
    THostsEntryKind kind = THostsEntryKind::Malformed;
};

struct THostsFile {
    std::vector<THostsEntry> entries;
    bool cut = false;  // a bound was reached: the entries are the file's first ones
};

// Every line that is not blank or a comment ('#' to the end of the line)
// is an entry: an address, then names, separated by blanks (spaces, tabs,
// NULs and the other control characters). Lines end in LF or CR LF; the
// last one may have no line end.
THostsFile ReadHostsFile(std::string_view bytes);
// The same, keeping only the redirects: what the check lists. A blocking
// list's lines cost no more than a look at their first word.
THostsFile ReadHostsRedirects(std::string_view bytes);

// Whether text is a dotted quad of four decimal numbers up to 255.
bool IsIPv4Address(std::string_view text);
// Whether text is an IPv6 address: up to eight groups of one to four hex
// digits, at most one "::", the last 32 bits perhaps as a dotted quad.
bool IsIPv6Address(std::string_view text);

}  // namespace tw
