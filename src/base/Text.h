#pragma once
// Byte-wise text helpers shared by the signature tables, the INI files and
// the lookups. Only the ASCII letters change case: the files are in the
// system code page, and a lookup must treat every other byte as itself.

#include <string>
#include <string_view>

namespace tw {

inline char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCaseAscii(std::string_view text);
void UpperCaseAsciiInPlace(std::string& text);

// Compares the upper-cased forms byte by byte as unsigned values; a string
// that is a prefix of the other sorts first. Returns <0, 0 or >0.
int CompareKeys(std::string_view a, std::string_view b);

// Case-insensitive equality of section and key names.
inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareKeys(a, b) == 0;
}

// The text after the first '=', or the whole text when it has none.
std::string_view TextAfterEquals(std::string_view line);

std::string Trim(std::string_view text);  // blanks and control characters

// The last component of a path: the text after its last backslash, slash
// or colon, or the whole path when it has none.
inline std::string_view FileNamePart(std::string_view path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace tw
