/*
 * Reads the version section out of a deciphered database and turns it into a number, a release
 * date and the texts shown for them. ReadDatabaseVersion finds the section and hands its lines to
 * TVersionReader, which keeps the raw values; they are parsed only in Result, so a bad value
 * becomes a described problem instead of an exception. The age functions work on the parsed date
 * and a day count supplied by the caller.
 */
#include "refdb/DatabaseVersion.h"

#include "base/Locale.h"
#include "base/Text.h"
#include "ini/BigIniFile.h"

#include <cmath>
#include <cstdio>

namespace tw {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must already be 1 to 12, because it indexes the table. February has 29 days in 2000 and
// 2024 but 28 in 1900.
int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool ParseVersionNumber(std::string_view text, uint64_t& number) {
    // Eighteen digits stay below 10^18, so the uint64_t sum cannot overflow. Leading zeros count
    // towards the length.
    if (text.empty() || text.size() > 18) return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Zero is refused because Rank uses it for a database without a valid version.
    if (value == 0) return false;
    number = value;
    return true;
}

bool ParseReleaseDate(std::string_view text, TReleaseDate& date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!IsDigit(text[i])) return false;
    const auto number = [&](size_t from, size_t length) {
        int v = 0;
        for (size_t i = from; i < from + length; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const TReleaseDate d{number(0, 4), number(5, 2), number(8, 2)};
    // The dates a Windows clock can show; a release before 1900 is a typo.
    if (d.year < 1900 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month))
        return false;
    date = d;
    return true;
}

std::string FormatReleaseDate(const TReleaseDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string ReleaseDateText(const TReleaseDate& date) {
    return FormatDateTime(EncodeDateTime({date.year, date.month, date.day, 0, 0, 0, 0}));
}

std::string TDatabaseVersion::NumberAndDate() const {
    return std::to_string(number) + ", released " + ReleaseDateText(released);
}

std::string TDatabaseVersion::Text() const {
    switch (state) {
    case State::None:
        return "no version";
    case State::Malformed:
        return "a version that cannot be read (" + problem + ")";
    case State::Valid:
        break;
    }
    return "version " + NumberAndDate();
}

// Splits at the first "=", so a value may itself contain one. The first line with a key claims it
// even if its value later fails to parse; a good duplicate further down does not rescue it.
void TVersionReader::Entry(std::string_view line) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    if (SameName(key, kVersionNumberKey) && !haveNumber_) {
        haveNumber_ = true;
        number_ = std::string(value);
    } else if (SameName(key, kVersionReleasedKey) && !haveReleased_) {
        haveReleased_ = true;
        released_ = std::string(value);
    }
}

// Without a call to Open the state stays None. Otherwise the result is Malformed until both values
// parse, and problem names just the first failure, the number being tested before the date.
TDatabaseVersion TVersionReader::Result() const {
    TDatabaseVersion v;
    if (!seen_) return v;
    v.state = TDatabaseVersion::State::Malformed;
    uint64_t number = 0;
    TReleaseDate released;
    if (!haveNumber_)
        v.problem = "[Version] has no Number=";
    else if (!ParseVersionNumber(number_, number))
        v.problem = "Number=" + number_ + " is not a whole number of 1 to 18 digits above 0";
    else if (!haveReleased_)
        v.problem = "[Version] has no Released=";
    else if (!ParseReleaseDate(released_, released))
        v.problem = "Released=" + released_ + " is not a date written YYYY-MM-DD";
    else {
        v.state = TDatabaseVersion::State::Valid;
        v.number = number;
        v.released = released;
    }
    return v;
}

TDatabaseVersion ReadDatabaseVersion(std::string_view plainText) {
    TVersionReader version;
    bool inVersion = false, seen = false;
    TIniLineReader reader(plainText);
    std::string_view whole;
    while (reader.Next(whole)) {
        const std::string_view line = CutIniLine(whole);
        if (IsIniSectionHeader(line)) {
            // The header after the version section ends the search, so the rest of a large
            // database is not scanned.
            if (seen && inVersion) break;  // the first section of the name is the one read
            inVersion = SameName(IniSectionName(line), kVersionSection) && !seen;
            if (inVersion) {
                seen = true;
                version.Open();
            }
            continue;
        }
        if (inVersion) version.Entry(line);
    }
    return version.Result();
}

long long DaysSinceRelease(const TReleaseDate& released, double today) {
    const double day = EncodeDateTime({released.year, released.month, released.day, 0, 0, 0, 0});
    // floor drops the time of day: a release on day 46000 seen at 46014.75 gives 14 days, not 15.
    return static_cast<long long>(std::floor(today)) - static_cast<long long>(day);
}

std::string AgeWarning(const TDatabaseVersion& version, double today) {
    if (!version.Valid()) return {};
    const long long days = DaysSinceRelease(version.released, today);
    // Day 14 is still silent and day 15 warns. A release dated in the future gives a negative
    // count and stays silent too.
    if (days <= kFreshDatabaseDays) return {};
    return "The database is " + FormatCount(days) + " days old. Please update.";
}

}  // namespace tw
