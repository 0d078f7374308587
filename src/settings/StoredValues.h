#pragma once
// How option states and statistics are written in Tarnwick.ini, and how
// what is found there is read back. Kept apart from the windows so every
// rule can be checked on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// Section Settings.
std::string RenderBool(bool value);                          // "True" / "False"
std::optional<bool> ParseStoredBool(std::string_view text);  // any letter case; else nothing
int ParseStoredInt(std::string_view text);                   // decimal; malformed reads as 0
// Trimmed; a value that begins and ends with the same quotation mark gets
// one more pair of double quotes, which the profile reader takes off again.
std::string RenderStoredString(std::string_view text);

// Section General.
int32_t ParseStatCounter(std::string_view text);  // decimal or "0x" hexadecimal; else 0
// The date-time number in general form: up to 15 significant digits, the
// given decimal separator.
std::string RenderDateTimeNumber(double value, char decimalSeparator);
// Nothing when the text is no number in that form, or names no date the
// platform can show.
std::optional<double> ParseDateTimeNumber(std::string_view text, char decimalSeparator);

}  // namespace tw
