#pragma once
// Numbers and date-times in the forms the user's locale writes them. The
// Win32 body asks the system (GetNumberFormatA, GetDateFormatA,
// GetTimeFormatA); the POSIX body writes a fixed, readable form.
//
// A date-time is a double: days since 1899-12-30, the time of day as the
// fraction. The statistics file stores it in this form.

#include <string>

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

char DecimalSeparator();
std::string FormatCount(long long value);          // "1,234,567"
std::string FormatDateTime(double dateTime);       // short date, blank, long time; no time at midnight

}  // namespace tw
