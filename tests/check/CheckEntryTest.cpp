// The check's entries as text: their places and fingerprints, the log's
// lines, and the baseline's file read back as written and as anyone may
// have edited it.
#include "base/Md5.h"
#include "check/Baseline.h"
#include "check/CheckEntry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Verdict and target keep their defaults here; the tests that need them set them afterwards.
tw::TCheckEntry RunValue(const std::string& name, const std::string& data) {
    tw::TCheckEntry e;
    e.group = tw::TCheckGroup::Run;
    e.placeKind = tw::TCheckPlaceKind::Value;
    e.rootName = "HKEY_CURRENT_USER";
    e.keyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    e.valueName = name;
    e.name = name;
    e.data = data;
    return e;
}

TEST(Md5, KnownDigests) {
    EXPECT_EQ(tw::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(tw::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(tw::Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
    // Around the lengths where the padding takes a block of its own.
    const struct { size_t length; const char* digest; } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {64, "014842d480b571495a4a0363793f7367"},
        {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
    };
    // MD5 adds one marker byte and an eight-byte length, then fills up to blocks of 64. 55 + 9 is
    // exactly 64 and fits one block, while 56 needs a second; 119 + 9 is 128 and fits two, while
    // 120 needs a third.
    for (const auto& c : cases) EXPECT_EQ(tw::Md5Hex(std::string(c.length, 'a')), c.digest) << c.length;
}

// The tab and the line break must come out as backslash escapes, since a raw line break in a
// stored value would start a line of its own in the log.
TEST(CheckEntry, LogLineIsOneLineWhateverTheDataHolds) {
    tw::TCheckEntry e = RunValue("odd\tname", "line one\r\nline two");
    e.verdict = tw::TCheckVerdict::New;
    e.target.file = "C:\\x.exe";
    e.target.state = tw::TTargetState::Missing;
    EXPECT_EQ(tw::CheckLogLine(e),
              "[New] Run | HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\odd\\tname | "
              "line one\\r\\nline two | C:\\x.exe (file missing) | -");
}

// Data and class id run together give "abc" for both entries ("ab" + "c" and "a" + "bc"), so a
// fingerprint over plainly joined fields would not tell them apart.
TEST(CheckEntry, FingerprintTellsItsPartsApart) {
    tw::TCheckEntry a = RunValue("x", "ab"), b = RunValue("x", "a");
    a.classId = "c";
    b.classId = "bc";
    EXPECT_NE(tw::CheckEntryFingerprint(a), tw::CheckEntryFingerprint(b));
    // The file it starts is the check's reading, not what is stored: an
    // entry whose file went is still the entry the user ignored.
    tw::TCheckEntry gone = a;
    gone.target.file = "C:\\gone.exe";
    gone.target.state = tw::TTargetState::Missing;
    EXPECT_EQ(tw::CheckEntryFingerprint(gone), tw::CheckEntryFingerprint(a));
}

TEST(Baseline, ComparesWhatWasSaved) {
    tw::TCheckBaseline baseline;
    EXPECT_EQ(baseline.Compare(RunValue("a", "1")), tw::TCheckVerdict::None) << "no baseline: nothing is new";
    // These names collide with the file's own format: a tab separates fields, a line break ends a
    // line, and "%09" looks like an escaped tab. If the percent sign were not escaped on writing,
    // "%09" would come back as a tab and the entry would no longer be found at its place. The last
    // name is one character in three UTF-8 bytes.
    const std::vector<tw::TCheckEntry> saved = {RunValue("a", "1"), RunValue("tab\there%09", "2"),
                                                RunValue("line\r\nbreak", "3"), RunValue("\xE6\x97\xA5", "4")};
    const twtest::TempDir dir;
    tw::TCheckBaseline written(dir.Path(tw::kBaselineFileName));
    ASSERT_TRUE(written.Save(saved));
    // A second object reads the file, so the comparisons below rest on what reached the disk and
    // not on what the first one holds in memory.
    tw::TCheckBaseline read(dir.Path(tw::kBaselineFileName));
    read.Load();
    // The place, whatever its letter case, finds the saved entry, and the fingerprint then
    // decides: the same place with other data is Changed, a place not saved is New.
    struct Case { const char* name; tw::TCheckEntry entry; tw::TCheckVerdict verdict; } cases[] = {
        {"as saved", RunValue("a", "1"), tw::TCheckVerdict::None},
        {"another letter case of the name", RunValue("A", "1"), tw::TCheckVerdict::None},
        {"other data", RunValue("a", "2"), tw::TCheckVerdict::Changed},
        {"a name of its own", RunValue("b", "1"), tw::TCheckVerdict::New},
        {"a tab and a percent sign kept", RunValue("tab\there%09", "2"), tw::TCheckVerdict::None},
        {"a line break kept", RunValue("line\r\nbreak", "3"), tw::TCheckVerdict::None},
        {"a name outside the code page", RunValue("\xE6\x97\xA5", "4"), tw::TCheckVerdict::None},
    };
    for (const Case& c : cases) EXPECT_EQ(read.Compare(c.entry), c.verdict) << c.name;
    tw::TCheckEntry otherGroup = RunValue("a", "1");
    // The group is part of what finds an entry, so the same place and data under another group
    // count as New, not Changed.
    otherGroup.group = tw::TCheckGroup::IniFiles;
    EXPECT_EQ(read.Compare(otherGroup), tw::TCheckVerdict::New);
}

TEST(Baseline, LinesThatDoNotReadAreSkipped) {
    const std::string good = tw::CheckEntryFingerprint(RunValue("a", "1"));
    tw::TCheckBaseline read;
    // The first line is whole; the others fail in different ways: an unknown group, an escape that
    // is not hexadecimal, a fingerprint of the wrong length, a missing field, a blank line and a
    // comment. None of them may cost the good line.
    read.Parse("Run\tHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\a\t" + good +
               "\r\nNoSuchGroup\tx\t" + good + "\r\nRun\tbad %zz escape\t" + good + "\r\nRun\tshort\t1234\r\n"
               "Run\tno fingerprint\r\n\r\n; comment\r\n");
    EXPECT_EQ(read.Compare(RunValue("a", "1")), tw::TCheckVerdict::None);
    // Render shows which entries were kept, so each dropped line is looked for by a piece of text
    // that only it contains.
    EXPECT_EQ(read.Render().find("NoSuchGroup"), std::string::npos);
    EXPECT_EQ(read.Render().find("short"), std::string::npos);
    EXPECT_EQ(read.Render().find("zz"), std::string::npos);
}

}  // namespace
