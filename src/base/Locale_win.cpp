// Win32 bodies of Locale.h: the user's own number, date and time forms.
#include "base/Locale.h"

#include <windows.h>

#include <string>

namespace tw {

double NowDateTime() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return EncodeDateTime({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                           st.wMilliseconds});
}

char DecimalSeparator() {
    // The preset point stays if the query fails, and the test below covers a locale whose
    // separator is empty. Only the first byte is returned.
    char text[8] = ".";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text);
    return text[0] ? text[0] : '.';
}

std::string FormatCount(long long value) {
    const std::string plain = std::to_string(value);
    // These presets are what a failed query leaves in use, giving "1,234,567".
    char decimal[8] = ".", thousand[8] = ",", grouping[16] = "3;0";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof decimal);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, sizeof thousand);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, grouping, sizeof grouping);
    NUMBERFMTA fmt{};
    fmt.NumDigits = 0;
    fmt.LeadingZero = 1;
    // "3;0" means groups of three all the way; the format wants 3.
    fmt.Grouping = static_cast<UINT>(grouping[0] >= '0' && grouping[0] <= '9' ? grouping[0] - '0' : 3);
    // A second digit makes a different first group: "3;2;0" becomes 32, which writes 1234567 as
    // 12,34,567. For "3;0" the zero fails the test and 3 stands.
    if (grouping[1] == ';' && grouping[2] >= '1' && grouping[2] <= '9')
        fmt.Grouping = fmt.Grouping * 10 + static_cast<UINT>(grouping[2] - '0');
    fmt.lpDecimalSep = decimal;
    fmt.lpThousandSep = thousand;
    // Order 1 puts the minus sign directly before the number, as in -5.
    fmt.NegativeOrder = 1;
    char out[64];
    // The input must be bare digits with at most a leading minus, which to_string gives. On
    // failure those digits are returned ungrouped.
    if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, plain.c_str(), &fmt, out, sizeof out) == 0)
        return plain;
    return out;
}

std::string FormatDateTime(double dateTime) {
    const CivilTime t = DecodeDateTime(dateTime);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.year);
    st.wMonth = static_cast<WORD>(t.month);
    st.wDay = static_cast<WORD>(t.day);
    st.wHour = static_cast<WORD>(t.hour);
    st.wMinute = static_cast<WORD>(t.minute);
    st.wSecond = static_cast<WORD>(t.second);
    // Both buffers start empty, so a date or time the system refuses adds no text instead of unset
    // bytes.
    char date[128] = "", time[128] = "";
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
    // Milliseconds are tested here because they are not copied into st: a time just after midnight
    // still gets its time part.
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0) return date;
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, sizeof time);
    return std::string(date) + " " + time;
}

}  // namespace tw
