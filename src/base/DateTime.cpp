#include "base/Locale.h"

#include <cmath>
#include <cstdio>

namespace tw {

namespace {

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468 + 25569;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468 - 25569;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2));
}

}  // namespace

double EncodeDateTime(const CivilTime& t) {
    const double days = static_cast<double>(DaysFromCivil(t.year, static_cast<unsigned>(t.month),
                                                          static_cast<unsigned>(t.day)));
    const double ms = ((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.millisecond;
    // Before 1899-12-30 the fraction counts forward from the day, as the
    // stored form has always done: -1.25 is 1899-12-29 06:00.
    return days >= 0 ? days + ms / 86400000.0 : days - ms / 86400000.0;
}

CivilTime DecodeDateTime(double dateTime) {
    CivilTime t{};
    // Far outside any date (a damaged file's 1e308, a NaN) the conversion
    // to whole days would be undefined; such a value decodes as day 0.
    if (!(std::fabs(dateTime) < 1e9)) dateTime = 0;
    double whole = std::trunc(dateTime);
    double frac = std::fabs(dateTime - whole);
    long long ms = std::llround(frac * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += dateTime >= 0 ? 1 : -1;
    }
    CivilFromDays(static_cast<long long>(whole), t.year, t.month, t.day);
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

bool IsShowableDateTime(double dateTime) {
    static const double first = static_cast<double>(DaysFromCivil(1601, 1, 1));
    static const double end = static_cast<double>(DaysFromCivil(30828, 1, 1));
    // Before day 0 the day is the whole part toward zero: -1.25 is a time
    // on day -1, so anything above first - 1 lies on a showable day.
    if (!(dateTime > first - 1 && dateTime < end)) return false;  // NaN too
    const CivilTime t = DecodeDateTime(dateTime);  // the time may round into the next day
    return t.year >= 1601 && t.year <= 30827;
}

std::string StampText(double dateTime) {
    const CivilTime t = DecodeDateTime(dateTime);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::optional<double> ParseStamp(std::string_view text) {
    constexpr std::string_view kForm = "0000-00-00 00:00:00";
    if (text.size() != kForm.size()) return std::nullopt;
    for (size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) return std::nullopt;
    }
    const auto number = [&](size_t from, size_t length) {
        int v = 0;
        for (size_t i = from; i < from + length; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const CivilTime t{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2), 0};
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    const double dateTime = EncodeDateTime(t);
    // A day past its month's end (02-30) comes back as another day.
    const CivilTime back = DecodeDateTime(dateTime);
    if (back.year != t.year || back.month != t.month || back.day != t.day || !IsShowableDateTime(dateTime))
        return std::nullopt;
    return dateTime;
}

}  // namespace tw
