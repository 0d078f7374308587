// The history file: its lines as they are written and read back, what a
// hostile or damaged file reads as, and its bound when flooded.
#include "history/History.h"

#include "base/FileIo.h"
#include "base/Locale.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using tw::THistoryEvent;

// A whole second, because the stamp in a line goes no finer. A fraction would be lost on the way
// through the text and the comparison after reading back would fail.
const double kWhen = tw::EncodeDateTime({2026, 12, 20, 7, 5, 9, 0});

TEST(History, LineIsStampWhatAndDetailWithControlCharactersMadeABlank) {
    // Control characters at either end vanish, and a run of them inside becomes one blank: the CR
    // LF between b and c.exe leaves a single blank. A tab or line break kept in the detail would
    // be taken for a field or line end on reading.
    const std::string line = tw::HistoryLine({kWhen, "Repair", "\n\nC:\\a\tb\r\nc.exe\r\n"});
    EXPECT_EQ(line, "2026-12-20 07:05:09\tRepair\tC:\\a b c.exe\r\n");
    const auto events = tw::ParseHistory(line);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_DOUBLE_EQ(events[0].when, kWhen);
    EXPECT_EQ(events[0].what, "Repair");
    EXPECT_EQ(events[0].detail, "C:\\a b c.exe");
}

TEST(History, LongDetailIsCutWithinItsBoundAndNeverInsideACharacter) {
    std::string detail;
    // 1200 bytes in all. With every character two bytes long, a cut in the middle of one would
    // leave an odd number of bytes, which the check on the size below would show.
    for (int i = 0; i < 600; ++i) detail += "\xD0\x96";  // Cyrillic Zhe, two bytes each
    const std::string line = tw::HistoryLine({kWhen, "Process ended", detail});
    // The 2 is for the CR LF, which the bound on the line does not count.
    EXPECT_LE(line.size(), tw::kHistoryMaxLine + 2);
    const auto events = tw::ParseHistory(line);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].detail.size() % 2, 0u) << "a whole number of characters";
    EXPECT_EQ(events[0].detail.substr(0, 4), "\xD0\x96\xD0\x96");
}

TEST(History, LinesThatDoNotReadAreSkipped) {
    struct Case {
        const char* name;
        std::string text;
        size_t events;
    };
    // The row with NULs gives its length, 36, because the literal would otherwise end at its first
    // NUL: four NULs and a line break make 6, the good line with its break 30. An empty detail is
    // accepted but an empty what is not, and a bad line costs only itself.
    const Case cases[] = {
        {"good, LF only", "2026-12-20 07:05:09\tRepair\tx\n", 1},
        {"no final line break still reads", "2026-12-20 07:05:09\tRepair\tx", 1},
        {"empty detail", "2026-12-20 07:05:09\tRepair\t\r\n", 1},
        {"no tabs", "2026-12-20 07:05:09 Repair x\r\n", 0},
        {"one tab", "2026-12-20 07:05:09\tRepair\r\n", 0},
        {"empty what", "2026-12-20 07:05:09\t\tx\r\n", 0},
        {"month 13", "2026-13-20 07:05:09\tRepair\tx\r\n", 0},
        {"February 30th", "2026-02-30 07:05:09\tRepair\tx\r\n", 0},
        {"hour 24", "2026-12-20 24:05:09\tRepair\tx\r\n", 0},
        {"letters in the date", "2026-1x-20 07:05:09\tRepair\tx\r\n", 0},
        {"before the calendar Windows shows", "1500-01-01 00:00:00\tRepair\tx\r\n", 0},
        {"stamp with a blank too many", "2026-12-20  07:05:09\tRepair\tx\r\n", 0},
        {"NULs", std::string("\0\0\0\0\r\n2026-12-20 07:05:09\tRepair\tx\r\n", 36), 1},
        {"a bad line between two good ones",
         "2026-12-20 07:05:09\tA\tx\r\ngarbage\r\n2026-12-20 07:05:10\tB\ty\r\n", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::ParseHistory(c.text).size(), c.events) << c.name;
}

TEST(History, AddingKeepsTheNewestLinesWithinTheBound) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text = tw::AppendHistoryLine(text, tw::HistoryLine({kWhen, "Process ended", "line " + std::to_string(i)}),
                                     4096);
        ASSERT_LE(text.size(), 4096u);
    }
    const auto events = tw::ParseHistory(text);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().detail, "line 4999");
    // A text that begins with a full stamp and its tab was not cut in the middle of a line.
    EXPECT_EQ(text.substr(0, 20), "2026-12-20 07:05:09\t") << "whole lines dropped from the front";
    // A text whose end was cut loses the broken line, not the new one.
    const std::string cut = tw::AppendHistoryLine("2026-12-20 07:05:09\tA\tx\r\n2026-12-20 07:0", "N\r\n");
    // The fragment "2026-12-20 07:0" has no line break, so it is dropped. Had it stayed, the new
    // line would have been joined to it and both lost. The new line goes in as given, without
    // being parsed.
    EXPECT_EQ(cut, "2026-12-20 07:05:09\tA\tx\r\nN\r\n");
}

TEST(History, RecordedEventsReadBackFromTheFileAndAFloodedFileStaysBounded) {
    twtest::TempDir dir;
    EXPECT_TRUE(tw::ReadHistory(dir.Dir()).empty()) << "no file yet";
    ASSERT_TRUE(tw::RecordHistory(dir.Dir(), tw::history::kDatabaseInstalled, "version 2026122000"));
    ASSERT_TRUE(tw::RecordHistory(dir.Dir(), tw::history::kRepair, "1 process(es) ended."));
    auto events = tw::ReadHistory(dir.Dir());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].what, tw::history::kDatabaseInstalled);
    EXPECT_EQ(events[1].detail, "1 process(es) ended.");

    // 90,000 bytes of detail alone, written one event at a time, so every call reads and bounds
    // the file that the one before it left.
    for (int i = 0; i < 100; ++i) tw::RecordHistory(dir.Dir(), tw::history::kProcessEnded, std::string(900, 'p'));
    EXPECT_LE(tw::FileSizeOf(dir.Path(tw::kHistoryFileName)), static_cast<long long>(tw::kHistoryMaxBytes));
    // The single entry is the history file itself.
    EXPECT_EQ(twtest::Entries(dir), 1u) << "no staging file left";

    // Many events of one moment go in together, the bound still kept.
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 200; ++i)
        many.emplace_back(tw::history::kProcessEnded, "pest " + std::to_string(i) + std::string(500, 'p'));
    ASSERT_TRUE(tw::RecordHistory(dir.Dir(), many));
    EXPECT_LE(tw::FileSizeOf(dir.Path(tw::kHistoryFileName)), static_cast<long long>(tw::kHistoryMaxBytes));
    events = tw::ReadHistory(dir.Dir());
    ASSERT_FALSE(events.empty());
    // The last pair given must be the last event in the file. The p after 199 is the first byte of
    // the filler, so the number was read in full.
    EXPECT_EQ(events.back().detail.substr(0, 9), "pest 199p");

    // A file far beyond what this program writes is not read; the next
    // event starts it again.
    twtest::WriteFile(dir.Path(tw::kHistoryFileName), std::string(tw::kHistoryMaxBytes * 8, 'x'));
    EXPECT_TRUE(tw::ReadHistory(dir.Dir()).empty());
    ASSERT_TRUE(tw::RecordHistory(dir.Dir(), tw::history::kEmptied, "3 object(s) deleted."));
    events = tw::ReadHistory(dir.Dir());
    // Exactly one event shows that nothing of the oversized content was carried over into the new
    // file.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].what, tw::history::kEmptied);
}

}  // namespace
