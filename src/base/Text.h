#pragma once
// Byte-wise text helpers shared by the signature tables, the INI files and
// the lookups. Only the ASCII letters change case: the files are in the
// system code page, and a lookup must treat every other byte as itself.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tw {

inline char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCaseAscii(std::string_view text);

// The value of a hex digit of either case, or -1.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes as lower-case hex, two digits each.
std::string HexOf(std::string_view bytes);
void UpperCaseAsciiInPlace(std::string& text);

// Compares the upper-cased forms byte by byte as unsigned values; a string
// that is a prefix of the other sorts first. Returns <0, 0 or >0.
int CompareKeys(std::string_view a, std::string_view b);

// Case-insensitive equality of section and key names.
inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareKeys(a, b) == 0;
}

// The first byte c in [p, p + n), or null. Eight bytes at a time: the C
// runtime the Windows build links looks at one byte per step, and the
// database load spends most of its parse here.
inline const char* FindByte(const char* p, size_t n, char c) {
    const char* const end = p + n;
    const uint64_t ones = 0x0101010101010101ULL;
    const uint64_t pattern = ones * static_cast<unsigned char>(c);
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t x = word ^ pattern;  // a zero byte where c is
        if ((x - ones) & ~x & 0x8080808080808080ULL) break;
        p += 8;
    }
    for (; p < end; ++p)
        if (*p == c) return p;
    return nullptr;
}

inline size_t FindByte(std::string_view text, char c) {
    const char* at = FindByte(text.data(), text.size(), c);
    return at ? static_cast<size_t>(at - text.data()) : std::string_view::npos;
}

// The text after the first '=', or the whole text when it has none.
std::string_view TextAfterEquals(std::string_view line);

std::string Trim(std::string_view text);  // blanks and control characters

// A path split at its last backslash: the folder, up to and with that
// backslash (empty when the path has none), and the name after it (the
// whole path when it has none).
struct TPathSplit {
    std::string_view folder;
    std::string_view name;
};
inline TPathSplit SplitAtLastBackslash(std::string_view path) {
    const size_t cut = path.find_last_of('\\');
    if (cut == std::string_view::npos) return {std::string_view(), path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// The folder of a path without its closing backslash; empty when the path
// has no backslash.
inline std::string_view FolderOfPath(std::string_view path) {
    const std::string_view folder = SplitAtLastBackslash(path).folder;
    return folder.empty() ? folder : folder.substr(0, folder.size() - 1);
}

// The last component of a path: the text after its last backslash, slash
// or colon, or the whole path when it has none.
inline std::string_view FileNamePart(std::string_view path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace tw
