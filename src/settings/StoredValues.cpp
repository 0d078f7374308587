/*
 * Turns option states, counters and date-time numbers into the text kept in the settings file and
 * back. The public readers trim their input and then take the whole text or none of it: malformed
 * integers and counters come back as 0, malformed booleans and dates as nullopt for the caller to
 * handle. Integers and counters share ParseWhole, which holds the range check.
 */
#include "settings/StoredValues.h"

#include "base/Locale.h"
#include "base/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tw {

std::string RenderBool(bool value) { return value ? "True" : "False"; }

std::optional<bool> ParseStoredBool(std::string_view text) {
    const std::string t = Trim(text);
    if (SameName(t, "True")) return true;
    if (SameName(t, "False")) return false;
    return std::nullopt;
}

namespace {

// Whole text as a number in the given base, with an optional sign; the
// result must fit a 32-bit signed integer.
std::optional<int32_t> ParseWhole(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value is at most 2^32 before the next step and long long
        // cannot overflow, however many digits come.
        if (value > 0x100000000LL) return std::nullopt;
    }
    if (negative) value = -value;
    // Hexadecimal may spell a negative number by its bits, as 0xFFFFFFFF.
    if (base == 16 && !negative && value <= 0xFFFFFFFFLL) return static_cast<int32_t>(static_cast<uint32_t>(value));
    // The sign is applied before this test, so decimal -2147483648 passes while 2147483648 does
    // not.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

int ParseStoredInt(std::string_view text) {
    return ParseWhole(Trim(text), 10).value_or(0);
}

std::string RenderStoredString(std::string_view text) {
    std::string t = Trim(text);
    // The profile reader strips one pair of matching marks, so 'abc' is stored as "'abc'" and
    // comes back with its own marks.
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        return "\"" + t + "\"";
    return t;
}

int32_t ParseStatCounter(std::string_view text) {
    const std::string t = Trim(text);
    // A bare 0x is too short for this branch and fails the decimal parse, giving 0, while
    // 0xFFFFFFFF gives -1.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        return ParseWhole(std::string_view(t).substr(2), 16).value_or(0);
    return ParseWhole(t, 10).value_or(0);
}

std::string RenderDateTimeNumber(double value, char decimalSeparator) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    std::string out = text;
    for (char& c : out)
        if (c == '.') c = decimalSeparator;
    return out;
}

std::optional<double> ParseDateTimeNumber(std::string_view text, char decimalSeparator) {
    std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    for (char& c : t) {
        // This test must precede the replacement: with a comma as separator 45000,5 becomes
        // 45000.5, while a point already in the text is refused.
        if (c == '.' && decimalSeparator != '.') return std::nullopt;  // not this locale's form
        if (c == decimalSeparator) c = '.';
        if (c == ',' || c == ' ') return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(t.c_str(), &end);
    // strtod stops at the first character it cannot use, so 45000abc ends short of the text's end
    // and is refused.
    if (end != t.c_str() + t.size() || errno == ERANGE) return std::nullopt;
    if (t.find_first_of("xXpPnNiI") != std::string::npos) return std::nullopt;  // hex, nan, inf
    if (!IsShowableDateTime(value)) return std::nullopt;  // 1e19, -693960: no date to show
    return value;
}

}  // namespace tw
