#pragma once
// How new a database is, in its own signed bytes: a section the table
// loader passes over,
//
//   [Version]
//   Number=2026121901     a positive whole number that only grows, 1 to 18 digits
//   Released=2026-12-19   the day it was released
//
// The signature covers every byte, so neither can be changed without the
// signer's key; the file's modification time, which any copy changes, says
// nothing. A database without the section counts as number 0: older than
// every versioned one, so the first versioned update goes in and no
// unversioned one comes back over it.

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

inline constexpr char kVersionSection[] = "Version";
inline constexpr char kVersionNumberKey[] = "Number";
inline constexpr char kVersionReleasedKey[] = "Released";

// A database released this many days ago or fewer needs no reminder.
inline constexpr int kFreshDatabaseDays = 14;

struct TReleaseDate {
    int year = 0, month = 0, day = 0;
};

struct TDatabaseVersion {
    enum class State { None, Valid, Malformed };
    State state = State::None;
    uint64_t number = 0;    // Valid only
    TReleaseDate released;  // Valid only
    std::string problem;    // Malformed: what is wrong, as a sentence part

    bool Valid() const { return state == State::Valid; }
    // What the comparison of two databases goes by: 0 without a version.
    uint64_t Rank() const { return Valid() ? number : 0; }
    // "version 2026121901, released 19/12/2026" (the date in the locale's
    // short form), "no version", or "a version that cannot be read (...)".
    std::string Text() const;
    // Valid only: "2026121901, released 19/12/2026".
    std::string NumberAndDate() const;
};

// The first [Version] section of a deciphered database, read by the rules
// the loader reads every section with: lines cut at 255 characters,
// section and key names in any letter case, the first of two keys of one
// name, nothing trimmed.
TDatabaseVersion ReadDatabaseVersion(std::string_view plainText);

// What the lines of a [Version] section say; ReadDatabaseVersion and the
// table loader, which meets the section on its own pass, share it.
class TVersionReader {
public:
    void Open() { seen_ = true; }
    // One entry line of the section; lines without "=" are no entry.
    void Entry(std::string_view line);
    TDatabaseVersion Result() const;

private:
    bool seen_ = false, haveNumber_ = false, haveReleased_ = false;
    std::string number_, released_;
};

bool ParseVersionNumber(std::string_view text, uint64_t& number);
bool ParseReleaseDate(std::string_view text, TReleaseDate& date);
std::string FormatReleaseDate(const TReleaseDate& date);  // YYYY-MM-DD, as written
std::string ReleaseDateText(const TReleaseDate& date);    // the locale's short date

// Whole days from the release to the local date of today (a date-time as
// base/Locale.h has them); negative for a release dated after today.
long long DaysSinceRelease(const TReleaseDate& released, double today);

// The reminder for a database released more than kFreshDatabaseDays before
// today: "The database is 15 days old. Please update."
// Empty for a fresher one, or one that says no date.
std::string AgeWarning(const TDatabaseVersion& version, double today);

}  // namespace tw
