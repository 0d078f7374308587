/*
 * Bytes are handled one at a time with no regard to locale, and case folding goes through
 * UpperAscii alone, so the copying and in-place forms and the key comparison agree on which
 * letters match. Functions returning a string own their result, while TextAfterEquals returns a
 * view into its caller's text.
 */
#include "base/Text.h"

namespace tw {

std::string HexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Without the cast a byte such as 0xE9 could be negative and index outside the table; as
        // unsigned it gives "e9".
        const unsigned char b = static_cast<unsigned char>(c);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::string UpperCaseAscii(std::string_view text) {
    std::string out(text);
    UpperCaseAsciiInPlace(out);
    return out;
}

void UpperCaseAsciiInPlace(std::string& text) {
    for (char& c : text) c = UpperAscii(c);
}

int CompareKeys(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;  // the common case: no upper-casing needed
        // Folding comes before ordering, so "a" sorts before "_" (0x41 against 0x5F), though its
        // raw byte 0x61 is higher.
        const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string_view TextAfterEquals(std::string_view line) {
    const size_t eq = line.find('=');
    // Only the first '=' splits: "a=b=c" gives "b=c", and "a=" gives an empty view.
    return eq == std::string_view::npos ? line : line.substr(eq + 1);
}

std::string Trim(std::string_view text) {
    // The kept range is [first, last); for all-blank text the two meet and the result is empty.
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace tw
