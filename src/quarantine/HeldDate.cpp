/*
 * Writes a date-time as fixed-width text and reads that same form back. Reading checks the shape
 * first, then the ranges, then the calendar, and gives nothing as soon as one fails.
 */
#include "quarantine/HeldDate.h"

#include "base/Locale.h"

#include <cstdio>

namespace tw {

std::string HeldDateText(double dateTime) {
    const CivilTime t = DecodeDateTime(dateTime);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::optional<double> ParseHeldDate(std::string_view text) {
    constexpr std::string_view kForm = "0000-00-00 00:00:00";
    if (text.size() != kForm.size()) return std::nullopt;
    for (size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A 0 in the form stands for any digit; every other character must match exactly.
        if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) return std::nullopt;
    }
    const auto number = [&](size_t from, size_t length) {
        int v = 0;
        for (size_t i = from; i < from + length; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const CivilTime t{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2), 0};
    // The day has no upper limit here, since that depends on the month; the round trip below
    // settles it.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    const double dateTime = EncodeDateTime(t);
    // A day past its month's end (02-30) comes back as another day.
    const CivilTime back = DecodeDateTime(dateTime);
    // 02-30 passes the ranges above but cannot decode to 02-30 again, so it is refused here.
    if (back.year != t.year || back.month != t.month || back.day != t.day || !IsShowableDateTime(dateTime))
        return std::nullopt;
    return dateTime;
}

}  // namespace tw
