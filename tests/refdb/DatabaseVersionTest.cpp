// What a database says of its version, read by the loader's rules, and
// how old that makes it.
#include "refdb/DatabaseVersion.h"

#include "base/Locale.h"
#include "refdb/ReferenceDatabase.h"

#include <gtest/gtest.h>

namespace {

using State = tw::TDatabaseVersion::State;

// Each text is read twice, by ReadDatabaseVersion alone and by FillTables along with the tables,
// and both must agree on state, number and problem.
TEST(DatabaseVersion, IsReadByTheRulesOfEverySection) {
    // "Number=" is 7 characters and 248 digits follow, which fills the 255 exactly. The case below
    // adds a "2" that must not be read. So many digits are Malformed in any case, so it looks only
    // for a part of the message.
    const std::string longLine = "Number=" + std::string(248, '1');  // 255 characters, then more
    struct Case {
        const char* name;
        std::string text;
        State state;
        uint64_t number;
        const char* released;  // Valid: as written; Malformed: what the problem says
    } cases[] = {
        {"no section", "[Files]\r\na.exe=A\r\n", State::None, 0, ""},
        {"whole", "[Version]\r\nNumber=2026121901\r\nReleased=2026-12-19\r\n", State::Valid, 2026121901, "2026-12-19"},
        {"any letter case, LF lines, after the tables", "[Files]\na=b\n[version]\nnumber=7\nRELEASED=2024-02-29\n",
         State::Valid, 7, "2024-02-29"},
        {"the first of two sections", "[Version]\r\nNumber=5\r\nReleased=2026-01-01\r\n[Version]\r\nNumber=9\r\n",
         State::Valid, 5, "2026-01-01"},
        {"the first of two keys", "[Version]\r\nNumber=5\r\nNumber=9\r\nReleased=2026-01-01\r\n", State::Valid, 5,
         "2026-01-01"},
        {"18 digits", "[Version]\r\nNumber=999999999999999999\r\nReleased=2026-01-01\r\n", State::Valid,
         999999999999999999ull, "2026-01-01"},
        {"19 digits", "[Version]\r\nNumber=1000000000000000000\r\nReleased=2026-01-01\r\n", State::Malformed, 0,
         "Number=1000000000000000000 is not a whole number of 1 to 18 digits above 0"},
        {"zero", "[Version]\r\nNumber=0\r\nReleased=2026-01-01\r\n", State::Malformed, 0,
         "Number=0 is not a whole number of 1 to 18 digits above 0"},
        {"a blank is not trimmed", "[Version]\r\nNumber= 5\r\nReleased=2026-01-01\r\n", State::Malformed, 0,
         "Number= 5 is not a whole number of 1 to 18 digits above 0"},
        {"a sign", "[Version]\r\nNumber=-5\r\nReleased=2026-01-01\r\n", State::Malformed, 0,
         "Number=-5 is not a whole number of 1 to 18 digits above 0"},
        {"no number", "[Version]\r\nReleased=2026-01-01\r\n", State::Malformed, 0, "[Version] has no Number="},
        {"an empty section", "[Version]\r\n[Files]\r\na=b\r\n", State::Malformed, 0, "[Version] has no Number="},
        {"no date", "[Version]\r\nNumber=5\r\n", State::Malformed, 0, "[Version] has no Released="},
        {"no 29 February in 2026", "[Version]\r\nNumber=5\r\nReleased=2026-02-29\r\n", State::Malformed, 0,
         "Released=2026-02-29 is not a date written YYYY-MM-DD"},
        {"month 13", "[Version]\r\nNumber=5\r\nReleased=2026-13-01\r\n", State::Malformed, 0,
         "Released=2026-13-01 is not a date written YYYY-MM-DD"},
        {"another form", "[Version]\r\nNumber=5\r\nReleased=19.12.2026\r\n", State::Malformed, 0,
         "Released=19.12.2026 is not a date written YYYY-MM-DD"},
        // The loader reads 255 characters of a line: what is past them is
        // not part of the number.
        {"a line cut at 255", "[Version]\r\n" + longLine + "2\r\nReleased=2026-01-01\r\n", State::Malformed, 0,
         "is not a whole number"},
        {"a header with blanks is another section", "[ Version ]\r\nNumber=5\r\nReleased=2026-01-01\r\n", State::None,
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tw::TDatabaseVersion read = tw::ReadDatabaseVersion(c.text);
        EXPECT_EQ(read.state, c.state);
        // A Malformed section gives number 0 even when its Number= line is good, as in the cases
        // with a missing or wrong date, so a caller never sees a half-read version.
        EXPECT_EQ(read.number, c.number);
        // Only a Valid version has a date to compare. It is formatted back to text, so the parsed
        // date must give the very characters that were read.
        if (c.state == State::Valid) {
            EXPECT_EQ(tw::FormatReleaseDate(read.released), c.released);
        }
        if (c.state == State::Malformed) {
            // Looks for a part of the message, which lets a case leave out a long value.
            EXPECT_NE(read.problem.find(c.released), std::string::npos) << read.problem;
        }
        // The table loader meets the section on its own pass and must read
        // the same.
        tw::ReferenceDatabase db;
        // The database is new for each case, so nothing from an earlier text can stand in for a
        // section this one lacks.
        tw::FillTables(std::string_view(c.text), db);
        EXPECT_EQ(db.Version.state, read.state);
        EXPECT_EQ(db.Version.number, read.number);
        EXPECT_EQ(db.Version.problem, read.problem);
    }
}

TEST(DatabaseVersion, IsOldAfterFourteenDays) {
    const tw::TDatabaseVersion version = tw::ReadDatabaseVersion("[Version]\nNumber=5\nReleased=2026-12-01\n");
    // Times fall at half past the hour, so none of them is exactly midnight and the part of a day
    // has to be dropped by the count.
    const auto at = [](int month, int day, int hour) {
        return tw::EncodeDateTime({2026, month, day, hour, 30, 0, 0});
    };
    // days counts calendar days, not spans of 24 hours. 15 December 23:30 is almost 15 days after
    // the release and still counts 14, while an hour later it is 15. 30 November 23:30 lies half
    // an hour before the release day and must give -1, so the count rounds down and not towards
    // zero. From 1 December 2026 to 1 January 2028 it is 365 + 31 = 396.
    struct Case {
        const char* name;
        double today;
        long long days;
        const char* warning;
    } cases[] = {
        {"the day of its release", at(12, 1, 9), 0, ""},
        {"a release dated tomorrow", at(11, 30, 23), -1, ""},
        {"14 days, late in the evening", at(12, 15, 23), 14, ""},
        {"15 days, just after midnight", at(12, 16, 0), 15, "The database is 15 days old. Please update."},
        {"a year and more", tw::EncodeDateTime({2028, 1, 1, 0, 0, 0, 0}), 396,
         "The database is 396 days old. Please update."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tw::DaysSinceRelease(version.released, c.today), c.days);
        // The limit itself is not old yet: 14 days give an empty text, 15 the first warning. A
        // release date in the future gives no warning either.
        EXPECT_EQ(tw::AgeWarning(version, c.today), c.warning);
    }
    EXPECT_EQ(tw::AgeWarning(tw::TDatabaseVersion(), at(12, 31, 0)), "") << "no date, no age";
}

}  // namespace
