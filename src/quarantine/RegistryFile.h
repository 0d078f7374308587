#pragma once
// A registry key's whole tree as text, in the registry editor's "REGEDIT4"
// form (system code page, CR LF lines), so that a quarantined key can be
// read by a person and put back exactly as it was.
//
//   REGEDIT4
//
//   [HKEY_CLASSES_ROOT\CLSID\{...}]
//   @="default value"
//   "Name"="text with \"quotes\" and \\ backslashes"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,02,ff
//   "Path"=hex(2):25,00,...
//
// A value is kept as its type number and the bytes RegQueryValueExA gives.
// Only data that reads back byte for byte from a quoted string is written
// as one (REG_SZ text with its single terminator, no line break); any other
// REG_SZ is written as hex(1), a REG_DWORD of other than four bytes as
// hex(4). Long hex data wraps after a comma with a trailing backslash, as
// the editor writes it.
//
// The file lies in a folder others can write to, so reading is strict and
// bounded: anything this writer would not have written is refused whole,
// never guessed at.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct TRegValue {
    std::string name;      // empty for the default value
    bool isDefault = false;  // the key's unnamed value, written "@"
    uint32_t type = 0;     // REG_SZ, REG_DWORD, ... or any other number
    std::string data;      // the bytes as stored, terminators included
};

struct TRegKeyNode {
    std::string path;  // in full: "HKEY_CLASSES_ROOT\\CLSID\\{...}\\InprocServer32"
    std::vector<TRegValue> values;
};

inline bool operator==(const TRegValue& a, const TRegValue& b) {
    return a.name == b.name && a.isDefault == b.isDefault && a.type == b.type && a.data == b.data;
}
inline bool operator!=(const TRegValue& a, const TRegValue& b) { return !(a == b); }
inline bool operator==(const TRegKeyNode& a, const TRegKeyNode& b) {
    return a.path == b.path && a.values == b.values;
}
inline bool operator!=(const TRegKeyNode& a, const TRegKeyNode& b) { return !(a == b); }

// Bounds on what is written and read. A value is at most what the
// registry's standard format holds; a physical line is at most this long
// (a text too long for one line is written as wrapped hex instead).
constexpr size_t kMaxRegistryFileLength = 16u << 20;
constexpr size_t kMaxRegistryValueLength = 1u << 20;
constexpr size_t kMaxRegistryLineLength = 64u << 10;
// Names in bytes: 255 and 16383 characters, twice that in a double-byte
// code page.
constexpr size_t kMaxRegistryKeyNameLength = 2 * 255;  // one component of a path
constexpr size_t kMaxRegistryValueNameLength = 2 * 16383;

// "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER" (exactly,
// letter case included), a backslash and at least one key name; no name
// empty, "." or "..", longer than a key name can be, or holding a control
// character.
bool IsRegistryKeyPath(std::string_view path);

// Whether path is base itself or a key below it, comparing ASCII letters
// without regard to case as the registry does.
bool IsAtOrBelowKey(std::string_view path, std::string_view base);

// Whether the list is a tree the text form carries exactly: at least one
// key; every path a registry key path; every key after the first one
// below a key listed before it (so all lie below the first); no key twice;
// in each key no value name twice, the default value alone nameless, no
// name with a NUL or line break or longer than a value name can be; no
// value longer than kMaxRegistryValueLength. When not, error says why.
bool CheckRegistryTree(const std::vector<TRegKeyNode>& keys, std::string& error);

// The file's text; empty when CheckRegistryTree refuses the list or the
// text would exceed the bounds above (so never a file that reads back as
// something else).
std::string FormatRegistryFile(const std::vector<TRegKeyNode>& keys);

// Reads a file FormatRegistryFile wrote. False with error set (and keys
// untouched) for anything else: another header, a bare LF or CR, a line
// too long, a value before the first key, an unknown escape or data form,
// a hex byte split across lines, data over its bound, or a list
// CheckRegistryTree refuses.
bool ParseRegistryFile(std::string_view text, std::vector<TRegKeyNode>& keys, std::string& error);

}  // namespace tw
