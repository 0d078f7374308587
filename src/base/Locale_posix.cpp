// POSIX bodies of Locale.h: a fixed form, enough for the native tools and
// tests. The program itself uses the Win32 bodies.
#include "base/Locale.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace tw {

// The broken-down time counts years from 1900 and months from 0, so both are shifted before
// encoding; the microseconds are cut, not rounded, to whole milliseconds.
double NowDateTime() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                           local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000)});
}

char DecimalSeparator() { return '.'; }

std::string FormatCount(long long value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the lowest long long defined: its magnitude,
    // 9223372036854775808, does not fit the signed type.
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(v);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one at i =
        // 1 (six left) and i = 4 (three left). The i > 0 test keeps "123" from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string FormatDateTime(double dateTime) {
    const CivilTime t = DecodeDateTime(dateTime);
    char text[64];
    // Half a second past midnight still shows "00:00:00": the milliseconds count here though they
    // are not printed.
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
    return text;
}

}  // namespace tw
