// The scheduled scan's summary and the switches its task gives the
// program, read back as the program reads them.
#include "schedule/ScanSchedule.h"

#include "base/CommandWords.h"

#include <gtest/gtest.h>

namespace {

using tw::TScanSchedule;

TEST(ScanSchedule, Summary) {
    struct Case { const char* name; TScanSchedule schedule; const char* summary; };
    // The fields are the kind, hour, minute, day of the week, complete and repair. Days count from
    // 0 for Sunday, so 1 is Monday and 6 is Saturday. Hours and minutes are padded to two digits:
    // 0 and 5 give "00:05". A daily summary leaves the day out.
    const Case cases[] = {
        {"off", TScanSchedule(), "Off"},
        {"off whatever the rest", TScanSchedule{TScanSchedule::Off, 3, 4, 5, true, true}, "Off"},
        {"daily smart", TScanSchedule{TScanSchedule::Daily, 12, 0, 1, false, false}, "Daily at 12:00, smart check"},
        {"midnight, leading zeros", TScanSchedule{TScanSchedule::Daily, 0, 5, 1, false, true},
         "Daily at 00:05, smart check and repair"},
        {"weekly complete", TScanSchedule{TScanSchedule::Weekly, 8, 30, 1, true, false},
         "Weekly on Monday at 08:30, complete check"},
        {"weekly on the week's ends", TScanSchedule{TScanSchedule::Weekly, 23, 59, 0, true, true},
         "Weekly on Sunday at 23:59, complete check and repair"},
        {"saturday", TScanSchedule{TScanSchedule::Weekly, 6, 0, 6, false, false}, "Weekly on Saturday at 06:00, smart check"},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::ScheduleSummary(c.schedule), c.summary) << c.name;
}

TEST(ScanSchedule, ParametersCarryTheSwitchesAndTheQuotedReport) {
    struct Case { const char* name; bool complete, repair; const char* dir; const char* parameters; };
    // The switches keep one order: /scan, then /full and /repair where chosen, then /report with
    // its file. The file name is appended to the folder as it stands, so the folder ends in a
    // backslash.
    const Case cases[] = {
        {"smart", false, false, "C:\\Tarnwick\\", "/scan /report \"C:\\Tarnwick\\ScheduledScan.txt\""},
        {"complete", true, false, "C:\\T\\", "/scan /full /report \"C:\\T\\ScheduledScan.txt\""},
        {"repair", false, true, "C:\\T\\", "/scan /repair /report \"C:\\T\\ScheduledScan.txt\""},
        {"both, a folder with blanks", true, true, "C:\\Program Files\\Tarn wick\\",
         "/scan /full /repair /report \"C:\\Program Files\\Tarn wick\\ScheduledScan.txt\""},
    };
    for (const Case& c : cases) {
        // The kind, time and day are filler here: the parameters carry just the two choices.
        const TScanSchedule s = TScanSchedule{TScanSchedule::Daily, 1, 2, 3, c.complete, c.repair};
        const auto parameters = tw::ScheduledScanParameters(s, c.dir);
        // The result can be empty, so it is checked before it is dereferenced.
        ASSERT_TRUE(parameters) << c.name;
        EXPECT_EQ(*parameters, c.parameters) << c.name;
        // The program splits them back into the report's whole path.
        const auto words = tw::SplitCommandLine(*parameters);
        // The shortest line has three words: /scan, /report and the path. This must hold before
        // the word next to last is looked up.
        ASSERT_GE(words.size(), 3u) << c.name;
        EXPECT_EQ(words[words.size() - 2], "/report") << c.name;
        // The quotes keep a folder with blanks together as one word and are gone after the split.
        EXPECT_EQ(words.back(), std::string(c.dir) + "ScheduledScan.txt") << c.name;
        TScanSchedule back;
        ASSERT_TRUE(tw::ReadScheduledParameters(*parameters, back)) << c.name;
        EXPECT_EQ(back.complete, c.complete) << c.name;
        EXPECT_EQ(back.repair, c.repair) << c.name;
    }
}

TEST(ScanSchedule, AFolderWithAQuoteIsRefused) {
    // A quote inside the folder would close the quoted path early, so no parameters are made at
    // all.
    EXPECT_FALSE(tw::ScheduledScanParameters(TScanSchedule{TScanSchedule::Daily, 1, 2, 3, false, false}, "C:\\a\"b\\"));
}

TEST(ScanSchedule, ParametersNotOfTheProgramsMakingAreNotRead) {
    const char* const cases[] = {
        "",
        "/update",
        "/scan",                            // no report: not what the program writes
        "/scan /report",                    // the report's file missing
        "/scan /full /full /report x.txt",  // a switch twice
        "/scan /fix /report x.txt",         // the check's switch
        "/check /report x.txt",
        "/scan /report x.txt extra",
    };
    for (const char* parameters : cases) {
        // Both choices start as true, so a reader that cleared or reset them before finding the
        // line unfit would be noticed.
        TScanSchedule s = TScanSchedule{TScanSchedule::Daily, 1, 2, 3, true, true};
        EXPECT_FALSE(tw::ReadScheduledParameters(parameters, s)) << parameters;
        EXPECT_TRUE(s.complete && s.repair) << "left untouched: " << parameters;
    }
    TScanSchedule s;
    // Switches may begin with a dash or a slash and be in any letter case. With /full absent,
    // complete must come back false.
    EXPECT_TRUE(tw::ReadScheduledParameters("-SCAN -Repair /REPORT \"a b.txt\"", s)) << "as the program reads them";
    EXPECT_TRUE(s.repair);
    EXPECT_FALSE(s.complete);
}

TEST(ScanSchedule, SchedulesCompareByWhatTheyDo) {
    // This one differs from a default schedule in its time, day and choices, yet must equal it,
    // because a schedule that is off runs nothing.
    const TScanSchedule off{TScanSchedule::Off, 5, 6, 2, true, true};
    const TScanSchedule daily{TScanSchedule::Daily, 5, 6, 2, true, false};
    // Days 2 and 4 differ here just as in the weekly pair below. The day counts for a weekly
    // schedule and is passed over for a daily one, while the minute counts for a daily one as
    // well.
    const TScanSchedule dailyOtherDay{TScanSchedule::Daily, 5, 6, 4, true, false};
    const TScanSchedule dailyOtherMinute{TScanSchedule::Daily, 5, 7, 2, true, false};
    const TScanSchedule weekly{TScanSchedule::Weekly, 5, 6, 2, true, false};
    const TScanSchedule weeklyOtherDay{TScanSchedule::Weekly, 5, 6, 4, true, false};
    EXPECT_EQ(TScanSchedule(), off) << "all Off schedules are one";
    EXPECT_EQ(daily, dailyOtherDay) << "a daily scan has no day";
    EXPECT_NE(weekly, weeklyOtherDay);
    EXPECT_NE(daily, dailyOtherMinute);
    EXPECT_NE(daily, weekly);
}

}  // namespace
