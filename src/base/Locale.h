#pragma once
// Numbers and date-times in the forms the user's locale writes them. The
// Win32 body asks the system (GetNumberFormatA, GetDateFormatA,
// GetTimeFormatA); the POSIX body writes a fixed, readable form.
//
// A date-time is a double: days since 1899-12-30, the time of day as the
// fraction. The statistics file stores it in this form.

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct CivilTime {
    int year, month, day, hour, minute, second, millisecond;
};

double EncodeDateTime(const CivilTime& t);
// A value that is not showable decodes without harm but to no true date.
CivilTime DecodeDateTime(double dateTime);

// Whether the platform can show the date-time: Windows formats the dates
// from 1601-01-01 to 30827-12-31 and no others. A stored value outside them
// is treated as one that is no number at all.
bool IsShowableDateTime(double dateTime);

double NowDateTime();  // local time

// A date-time written "2026-12-20 06:22:49", the same in every locale, for
// what the program keeps in its files (the quarantine's dates, the
// history), so a file read under another language or moved to another
// machine still reads.
std::string StampText(double dateTime);
// The date-time of a text StampText writes; nothing for any other text
// (the files are anyone's to edit): another form, a day that no calendar
// has, a date Windows cannot show.
std::optional<double> ParseStamp(std::string_view text);

char DecimalSeparator();
std::string FormatCount(long long value);          // "1,234,567"
std::string FormatDateTime(double dateTime);       // short date, blank, long time; no time at midnight

}  // namespace tw
