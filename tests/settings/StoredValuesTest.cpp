/*
 * Checks how settings and scan statistics are turned into INI text and back: booleans, integers,
 * strings, counters and day numbers first, then TStatistics as a whole through a TBigIniFile made
 * from text. What cannot be read is no error but falls back to a neutral value: no boolean, 0, no
 * date. The statistics tests build on the rules of the single values, so a LastScan outside the
 * dates that can be shown reads as never scanned.
 */
#include "settings/StoredValues.h"

#include "base/Locale.h"
#include "ini/BigIniFile.h"
#include "settings/Statistics.h"

#include <gtest/gtest.h>

namespace {

TEST(StoredValues, Booleans) {
    struct Case { const char* text; int want; };  // -1: leaves the control as it is
    const Case cases[] = {{"True", 1}, {"false", 0}, {"TRUE", 1}, {" False ", 0}, {"1", -1},
                          {"yes", -1}, {"", -1}, {"Truee", -1}};
    for (const Case& c : cases) {
        const auto v = tw::ParseStoredBool(c.text);
        // -1 stands for the empty optional; the two real values become 1 and 0, so one column
        // covers the three results.
        EXPECT_EQ(v ? int(*v) : -1, c.want) << c.text;
    }
    EXPECT_EQ(tw::RenderBool(true), "True");
    EXPECT_EQ(tw::RenderBool(false), "False");
}

TEST(StoredValues, Integers) {
    struct Case { const char* text; int want; };
    // The whole text has to be a decimal number once the blanks are trimmed: "4a" gives 0, not 4,
    // and a number too large for an int gives 0 as well.
    const Case cases[] = {{"8", 8}, {"-1", -1}, {" 3 ", 3}, {"xyz", 0}, {"", 0}, {"0x10", 0},
                          {"99999999999", 0}, {"4a", 0}};
    for (const Case& c : cases) EXPECT_EQ(tw::ParseStoredInt(c.text), c.want) << c.text;
}

// The profile reader takes one pair of matching quotation marks off a value, so a text that has
// such a pair of its own is stored inside another: 'quoted' is stored as "'quoted'" and reads back
// whole. Marks that do not match, or a single one, get no extra pair.
TEST(StoredValues, StringsAndTheQuotationRule) {
    struct Case { const char* text; const char* stored; };
    const Case cases[] = {
        {"  http://home.example/  ", "http://home.example/"},
        {"\"http://home.example/\"", "\"\"http://home.example/\"\""},
        {"'quoted'", "\"'quoted'\""},
        {"\"mixed'", "\"mixed'"},
        {"\"", "\""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::RenderStoredString(c.text), c.stored) << c.text;
}

TEST(StoredValues, StatisticCounters) {
    struct Case { const char* text; int32_t want; };
    // Hexadecimal is taken as 32 bits, so 0xFFFFFFFF is -1, while a decimal number past 2147483647
    // gives 0.
    const Case cases[] = {{"12", 12}, {"0x1F", 31}, {"0XfF", 255}, {"0xFFFFFFFF", -1}, {"-3", -3},
                          {"abc", 0}, {"0x", 0}, {"12abc", 0}, {"2147483648", 0}};
    for (const Case& c : cases) EXPECT_EQ(tw::ParseStatCounter(c.text), c.want) << c.text;
}

TEST(StoredValues, DateTimeNumbers) {
    EXPECT_EQ(tw::RenderDateTimeNumber(46371.5423611111, '.'), "46371.5423611111");
    EXPECT_EQ(tw::RenderDateTimeNumber(46371.5, ','), "46371,5");
    EXPECT_EQ(tw::RenderDateTimeNumber(-1, '.'), "-1");
    struct Case { const char* text; char sep; bool ok; double want; };
    // The separator has to be the one given: "46371.25" is refused where ',' is expected. The
    // limits lie at whole days: -109205.5 is still taken and -109206 is not, 10565736.99 is and
    // 10565737 is not.
    const Case cases[] = {{"46371.25", '.', true, 46371.25}, {"46371,25", ',', true, 46371.25},
                          {"46371.25", ',', false, 0},       {"-1", '.', true, -1},
                          {"soon", '.', false, 0},           {"", '.', false, 0},
                          {"0x10", '.', false, 0},           {"nan", '.', false, 0},
                          // Dates no platform formats read as no number at all.
                          {"1e19", '.', false, 0},           {"1e308", '.', false, 0},
                          {"-1e15", '.', false, 0},          {"-693960", '.', false, 0},
                          {"1e400", '.', false, 0},          {"-109205.5", '.', true, -109205.5},
                          {"-109206", '.', false, 0},        {"10565736.99", '.', true, 10565736.99},
                          {"10565737", '.', false, 0}};
    for (const Case& c : cases) {
        const auto v = tw::ParseDateTimeNumber(c.text, c.sep);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.want) << c.text;
        }
    }
}

// The first and the last day Windows formats: 1601-01-01 and 30827-12-31.
TEST(StoredValues, ShowableDates) {
    // The whole part of the number names the day and the fraction, without its sign, the time in
    // it. So -109205.999 lies late on the first day rather than before it.
    struct Case { double value; bool showable; };
    const Case cases[] = {{-109205, true},          {-109205.999, true}, {-109206, false},
                          {-109205.99999999999, false},  // its time rounds into 1600
                          {10565736.999, true},     {10565737, false},   {0, true},
                          {-1, true},               {1e19, false},       {-693960, false}};
    for (const Case& c : cases) EXPECT_EQ(tw::IsShowableDateTime(c.value), c.showable) << c.value;
    const tw::CivilTime first = tw::DecodeDateTime(-109205);
    // Packs the date into one number for a single comparison: 1601 * 10000 + 1 * 100 + 1 =
    // 16010101.
    EXPECT_EQ(first.year * 10000 + first.month * 100 + first.day, 16010101);
    const tw::CivilTime last = tw::DecodeDateTime(10565736.5);
    EXPECT_EQ(last.year * 10000 + last.month * 100 + last.day, 308271231);
}

// An extreme LastScan is handled as a LastScan that is no number: never
// scanned, the counters read, and "-1" written back.
TEST(Statistics, ExtremeLastScanReadsAsNever) {
    for (const char* value : {"1e19", "1e308", "-1e15", "-693960"}) {
        // Starts as true, so a false afterwards can only come from ReadStatistics.
        bool lastRead = true;
        const tw::TStatistics s = tw::ReadStatistics(
            tw::TBigIniFile::FromText(std::string("[General]\nTotalScans=3\nLastScan=") + value + "\n"), '.',
            &lastRead);
        EXPECT_FALSE(lastRead) << value;
        EXPECT_FALSE(s.HasLastScan()) << value;
        EXPECT_EQ(s.TotalScans, 3) << value;
        tw::TBigIniFile ini = tw::TBigIniFile::FromText("");
        tw::WriteStatistics(ini, s, '.');
        EXPECT_EQ(ini.ReadString("General", "LastScan", ""), "-1") << value;
    }
}

TEST(Statistics, ReadAndWrite) {
    bool lastRead = true;
    tw::TStatistics s = tw::ReadStatistics(
        tw::TBigIniFile::FromText("[General]\nTotalScans=0x0A\nObjectsRemoved=7\nLastScan=later\n"), '.',
        &lastRead);
    EXPECT_EQ(s.TotalScans, 10);
    EXPECT_EQ(s.ObjectsRemoved, 7);
    EXPECT_EQ(s.ObjectsQuarantined, 0);
    EXPECT_FALSE(lastRead);
    EXPECT_FALSE(s.HasLastScan()) << "an unreadable LastScan is never";

    tw::TBigIniFile ini = tw::TBigIniFile::FromText("[Settings]\nchkMinimize_Checked=True\n");
    s.LastScan = 46371.5;
    tw::WriteStatistics(ini, s, '.');
    // The [Settings] section stays as it was and [General] is added after it. There is no
    // CompleteScanFiles line, because s has no such figure.
    EXPECT_EQ(ini.Text(),
              "[Settings]\r\nchkMinimize_Checked=True\r\n\r\n[General]\r\nTotalScans=10\r\n"
              "ObjectsRemoved=7\r\nObjectsQuarantined=0\r\nLastScan=46371.5\r\n\r\n");
    s.LastScan = -1;
    tw::WriteStatistics(ini, s, '.');
    EXPECT_EQ(ini.ReadString("General", "LastScan", ""), "-1");
}

// The files of the last complete scan: a count round-trips; anything that
// is no count of files reads as no figure, and no figure writes no key.
TEST(Statistics, CompleteScanFiles) {
    // A want of 0 means no figure, and a stored 0 counts as that too. Unlike TotalScans, which
    // takes 0x0A as 10, this key does not accept hexadecimal.
    struct Case { const char* name; const char* line; int32_t want; };
    const Case cases[] = {
        {"a count", "CompleteScanFiles=12345\n", 12345},
        {"blanks around it", "CompleteScanFiles= 77 \n", 77},
        {"the largest counter", "CompleteScanFiles=2147483647\n", 2147483647},
        {"missing", "", 0},
        {"empty", "CompleteScanFiles=\n", 0},
        {"text", "CompleteScanFiles=many\n", 0},
        {"digits and text", "CompleteScanFiles=12files\n", 0},
        {"negative", "CompleteScanFiles=-40\n", 0},
        {"zero", "CompleteScanFiles=0\n", 0},
        {"huge", "CompleteScanFiles=99999999999999999999\n", 0},
        {"one past the largest counter", "CompleteScanFiles=2147483648\n", 0},
        {"hexadecimal", "CompleteScanFiles=0x10\n", 0},
        {"a fraction", "CompleteScanFiles=12.5\n", 0},
    };
    for (const Case& c : cases) {
        const tw::TStatistics s =
            tw::ReadStatistics(tw::TBigIniFile::FromText(std::string("[General]\nTotalScans=2\n") + c.line), '.');
        EXPECT_EQ(s.CompleteScanFiles, c.want) << c.name;
        EXPECT_EQ(s.HasCompleteScanFiles(), c.want > 0) << c.name;
        EXPECT_EQ(s.TotalScans, 2) << c.name << ": the other statistics stand";
        tw::TBigIniFile ini = tw::TBigIniFile::FromText("");
        tw::WriteStatistics(ini, s, '.');
        // The default "none" comes back only when the key is not in the text, which tells a key
        // left out from one written as 0.
        EXPECT_EQ(ini.ReadString("General", "CompleteScanFiles", "none"),
                  c.want > 0 ? std::to_string(c.want) : "none")
            << c.name;
        EXPECT_EQ(tw::ReadStatistics(ini, '.').CompleteScanFiles, c.want) << c.name << ": read back";
    }
}

}  // namespace
