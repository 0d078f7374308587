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
CivilTime DecodeDateTime(double dateTime);

double NowDateTime();  // local time

char DecimalSeparator();
std::string FormatCount(long long value);          // "1,234,567"
std::string FormatDateTime(double dateTime);       // short date, blank, long time; no time at midnight

}  // namespace tw
