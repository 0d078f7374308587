/*
 * Pins down how TBigIniFile reads INI text, looks keys up, changes them and writes the result
 * back. Most tests build the object with FromText, change it through WriteString, DeleteKey or
 * EraseSection and compare Text, the exact bytes a rewrite would produce. The later ones go
 * through a real file, where UpdateFile writes only if something was modified. Two themes run
 * through all of it: the first of several equal names wins whatever the ASCII case, and lookups
 * must give the same answers whether a section is walked or indexed, also after changes.
 */
#include "ini/BigIniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using tw::TBigIniFile;

// What survives a read, shown as the text the rewrite would write.
TEST(BigIniFile, ReadingRules) {
    struct Case { const char* name; std::string in; std::string out; };
    // 300 characters with "k=", past the usual limit of 255 for a looked-up line.
    const std::string long300 = "k=" + std::string(298, 'v');
    // Every section is written with CR LF lines and one empty line after it, which is why each
    // expected text that is not empty ends in two line breaks. The empty lines of the input are
    // dropped, and these are put in anew.
    const Case cases[] = {
        {"crlf", "[A]\r\nk=v\r\n", "[A]\r\nk=v\r\n\r\n"},
        {"lf and no final break", "[A]\nk=v", "[A]\r\nk=v\r\n\r\n"},
        {"lone CR is dropped", "[A]\nk\r=v\r\n", "[A]\r\nk=v\r\n\r\n"},
        {"0x1A ends the text", "[A]\nk=v\n\x1A[B]\nx=y\n", "[A]\r\nk=v\r\n\r\n"},
        {"0x1A inside a line", "[A]\nk=v\x1Aw\n", "[A]\r\nk=v\r\n\r\n"},
        {"lines without = and empty lines dropped", "[A]\n\nplain\nk=v\n", "[A]\r\nk=v\r\n\r\n"},
        {"lines before the first section dropped", "x=1\n[A]\nk=v\n", "[A]\r\nk=v\r\n\r\n"},
        {"no comment syntax", "[A]\n;c=x\n", "[A]\r\n;c=x\r\n\r\n"},
        {"nothing trimmed", "[ A ]\n k = v \n", "[ A ]\r\n k = v \r\n\r\n"},
        {"'[' alone opens nothing", "[A]\n[B=1\n", "[A]\r\n[B=1\r\n\r\n"},
        {"first of duplicate sections wins", "[A]\na=1\n[a]\nb=2\n[B]\nc=3\n",
         "[A]\r\na=1\r\n\r\n[B]\r\nc=3\r\n\r\n"},
        {"sections without lines left out", "[A]\n[B]\nk=v\n", "[B]\r\nk=v\r\n\r\n"},
        {"duplicate keys kept in order", "[A]\nk=1\nK=2\n", "[A]\r\nk=1\r\nK=2\r\n\r\n"},
        {"a long line is carried whole", "[A]\n" + long300 + "\n", "[A]\r\n" + long300 + "\r\n\r\n"},
        {"empty file", "", ""},
        // CR LF lines go out in runs of the text as read: a dropped line, a
        // closed-up CR and a dropped section each end a run.
        {"crlf run broken by a dropped line", "[A]\r\na=1\r\nplain\r\nb=2\r\nc=3\r\n",
         "[A]\r\na=1\r\nb=2\r\nc=3\r\n\r\n"},
        {"a CR inside a crlf line", "[A]\r\nk\r=v\r\nx\r\r\ny=1\r\n", "[A]\r\nk=v\r\ny=1\r\n\r\n"},
        {"a dropped duplicate between crlf sections", "[A]\r\na=1\r\n[a]\r\nb=2\r\n[B]\r\nc=3\r\n",
         "[A]\r\na=1\r\n\r\n[B]\r\nc=3\r\n\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBigIniFile::FromText(c.in).Text(), c.out) << c.name;
    // All four lines were read as one run, so the changes have to split it: x and w still come
    // from the text as read, y from its new value, and z must not slip through with its
    // neighbours.
    TBigIniFile changed = TBigIniFile::FromText("[A]\r\nx=1\r\ny=2\r\nz=3\r\nw=4\r\n");
    changed.WriteString("A", "y", "9");
    changed.DeleteKey("A", "z");
    EXPECT_EQ(changed.Text(), "[A]\r\nx=1\r\ny=9\r\nw=4\r\n\r\n") << "a changed and a deleted line inside a run";
}

TEST(BigIniFile, LookupRules) {
    // "long=" is 5 characters and the value 295. A lookup sees the first 255 of the line, so 250
    // of the value are left.
    const std::string long300 = "long=" + std::string(295, 'x');
    const TBigIniFile ini = TBigIniFile::FromText(
        "[Main]\nKey=first\nkey=second\na = b\nv=x=y\n" + long300 + "\n[main]\nother=1\n"
        "[ABCDEFGHIJKLMNOPQRSTUVWXYZ]\nz=1\n");
    struct Case { const char* section; const char* key; std::string want; };
    const Case cases[] = {
        {"MAIN", "KEY", "first"},             // names without case; first key wins
        {"Main", "a ", " b"},                 // nothing trimmed
        {"Main", "a", "default"},
        {"Main", "v", "x=y"},                 // the value is everything after the first '='
        {"Main", "other", "default"},         // in the dropped duplicate section
        {"abcdefghijklmnopqrstuvwxyz", "Z", "1"},
        {"Missing", "key", "default"},
        {"Main", "long", std::string(250, 'x')},  // read as cut, written back whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.want) << c.section << "/" << c.key;
    // No write has happened here: reading alone marked the object as modified, because the second
    // [main] and its line are lost.
    EXPECT_TRUE(ini.Modified()) << "dropping a duplicate section is a change";
}

TEST(BigIniFile, LinesAreLookedUpByTheirFirst255Characters) {
    const std::string longKey(300, 'k');
    // The second line is 254 + 1 + 1 = 256 characters. Cut to 255 it ends at its '=', so the key
    // is found with an empty value.
    const TBigIniFile ini = TBigIniFile::FromText("[A]\n" + longKey + "=v\n" + std::string(254, 'x') + "=v\n");
    // The '=' of the first line lies beyond 255 characters: not an entry.
    std::vector<std::string> keys;
    ini.ReadSection("A", keys);
    // The next lines use keys[0], so a wrong count has to stop the test here.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], std::string(254, 'x'));
    EXPECT_EQ(ini.ReadString("A", keys[0], "?"), "") << "a 256-character line loses its last character";
}

// A file of the program's own may take longer lines; what it writes reads
// back whole, and a reader with the usual limit still sees the first 255.
TEST(BigIniFile, AHigherLimitKeepsLongLinesWhole) {
    const std::string longValue(1000, 'v');
    // The second argument raises the limit on a line from 255 to 2000 characters, for reading as
    // well as for lines written later.
    TBigIniFile ini = TBigIniFile::FromText("[A]\n" + std::string(300, 'k') + "=v\n", 2000);
    EXPECT_EQ(ini.ReadString("A", std::string(300, 'k'), "?"), "v") << "a key past 255 characters is found";
    ini.WriteString("A", "long", longValue);
    const TBigIniFile again = TBigIniFile::FromText(ini.Text(), 2000);
    EXPECT_EQ(again.ReadString("A", "long", ""), longValue);
    // The same text read with the usual limit: 255 less the 5 of "long=" leaves 250.
    EXPECT_EQ(TBigIniFile::FromText(ini.Text()).ReadString("A", "long", ""), std::string(250, 'v'));
    ini.WriteString("A", "longer", std::string(3000, 'w'));
    // "longer=" takes 7 of the 2000 characters, so 1993 of the 3000 remain.
    EXPECT_EQ(TBigIniFile::FromText(ini.Text(), 2000).ReadString("A", "longer", "").size(), 2000u - 7)
        << "past its own limit a written line is still cut";
}

TEST(BigIniFile, ReadSectionPumpsAfterEachKey) {
    const TBigIniFile ini = TBigIniFile::FromText("[S]\na=1\nb=2\na=3\n[T]\nc=4\n");
    std::vector<std::string> keys, lines;
    int pumps = 0;
    // The callback runs for each line of the section, the repeated a included, so three lines give
    // three calls and [T] adds none.
    ini.ReadSection("s", keys, [&] { ++pumps; });
    ini.ReadSectionValues("S", lines);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"a=1", "b=2", "a=3"}));
    EXPECT_EQ(pumps, 3);
}

// 160,000 sections (a 2.4 MB file) once took half a minute, each header
// compared with every earlier one. The first of a name still wins.
TEST(BigIniFile, ManySections) {
    std::string text;
    // The names repeat after 80000, so each appears twice: Section0 comes with 0 and again with
    // 80000, Section79999 with 79999 and 159999. The first must answer, and the second half must
    // add no sections.
    for (int i = 0; i < 160000; ++i)
        text += "[Section" + std::to_string(i % 80000) + "]\nk=" + std::to_string(i) + "\n";
    TBigIniFile ini = TBigIniFile::FromText(text);
    EXPECT_EQ(ini.ReadSections().size(), 80000u);
    EXPECT_EQ(ini.ReadString("SECTION79999", "k", ""), "79999");
    EXPECT_EQ(ini.ReadString("section0", "k", ""), "0");
    // The second [Section0] was dropped on reading, so erasing the first does not bring its value
    // 80000 back. The write after it creates the section anew.
    ini.EraseSection("Section0");
    ini.WriteString("Section0", "k", "new");
    EXPECT_EQ(ini.ReadString("Section0", "k", ""), "new");
    EXPECT_EQ(ini.ReadString("Section1", "k", ""), "1") << "erasing keeps the others found";
}

TEST(BigIniFile, WritingRules) {
    TBigIniFile ini = TBigIniFile::FromText("[A]\nx=1\ny=2\n[B]\nz=3\n");
    // The section is found in another case and the value is the same, so nothing is marked as
    // modified.
    ini.WriteString("a", "x", "1");
    EXPECT_FALSE(ini.Modified()) << "a value written unchanged is no change";
    EXPECT_EQ(ini.Text(), "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n\r\n");

    ini.WriteString("a", "X", "9");       // replaced where it stands, in the new spelling
    ini.WriteString("A", "new", "n");     // appended to its section
    ini.WriteString("C", "c", "c");       // a new section at the end
    // Once its only line is gone, B disappears from the text, header included.
    ini.DeleteKey("B", "Z");              // B is left without lines
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.Text(), "[A]\r\nX=9\r\ny=2\r\nnew=n\r\n\r\n[C]\r\nc=c\r\n\r\n");

    ini.EraseSection("a");
    ini.WriteString("C", "long", std::string(300, 'v'));
    // "long=" and 250 characters of the value make 255. Unlike a long line that was only read,
    // which is kept whole, a written one loses its tail for good.
    EXPECT_EQ(ini.Text(), "[C]\r\nc=c\r\nlong=" + std::string(250, 'v') + "\r\n\r\n")
        << "a written line is cut after 255 characters";
}

// Changes in turn on one file, each row's text and lookups read after
// them: the key index must follow every change as the plain walk of the
// section did.
TEST(BigIniFile, LookupsFollowChanges) {
    using Change = std::function<void(TBigIniFile&)>;
    // Each lookup uses "-" as its default, so a want of "-" means the key must not be found.
    struct Lookup { const char* section; const char* key; const char* want; };
    struct Case {
        const char* name;
        std::string in;
        std::vector<Change> changes;
        std::string out;
        std::vector<Lookup> lookups;
    };
    // The lambdas copy the pointers and not the text. That holds because every argument is a
    // string literal, which lives as long as the program.
    auto del = [](const char* s, const char* k) { return Change([=](TBigIniFile& i) { i.DeleteKey(s, k); }); };
    auto put = [](const char* s, const char* k, const char* v) {
        return Change([=](TBigIniFile& i) { i.WriteString(s, k, v); });
    };
    // A key is what stands before the first '=' of a line. Writing "k=v" with 1 makes the line
    // k=v=1, which reads back as key k with value v=1. The second write therefore finds no key
    // "k=v" and appends, and deleting K takes the first of the two lines. In the row on ASCII, T
    // matches t, but the bytes C9 and E9 stay different.
    const Case cases[] = {
        {"deleting the first of duplicates lets the next answer", "[A]\nk=1\nK=2\nk=3\n",
         {del("a", "K")}, "[A]\r\nK=2\r\nk=3\r\n\r\n", {{"A", "k", "2"}}},
        {"each delete takes the first left", "[A]\nk=1\nK=2\nk=3\n",
         {del("A", "k"), del("A", "k"), del("A", "k")}, "", {{"A", "k", "-"}}},
        {"a write after deleting a duplicate replaces the next in place", "[A]\nk=1\nx=0\nK=2\n",
         {del("A", "k"), put("A", "k", "3")}, "[A]\r\nx=0\r\nk=3\r\n\r\n", {{"A", "K", "3"}}},
        {"a write after deleting the only line appends", "[A]\na=1\nb=2\n",
         {del("A", "a"), put("A", "A", "9")}, "[A]\r\nb=2\r\nA=9\r\n\r\n", {{"a", "a", "9"}}},
        {"a key holding '=' is never found, so each write appends", "[A]\nx=0\n",
         {put("A", "k=v", "1"), put("A", "k=v", "2")}, "[A]\r\nx=0\r\nk=v=1\r\nk=v=2\r\n\r\n",
         {{"A", "k", "v=1"}, {"A", "k=v", "-"}}},
        {"deleting the line a written '=' key made", "[A]\nx=0\n",
         {put("A", "k=v", "1"), put("A", "k=v", "2"), del("A", "K")}, "[A]\r\nx=0\r\nk=v=2\r\n\r\n",
         {{"A", "k", "v=2"}}},
        {"only ASCII letters fold", "[\xE9t\xE9]\n\xE9=lower\n", {put("\xE9T\xE9", "\xC9", "upper")},
         "[\xE9t\xE9]\r\n\xE9=lower\r\n\xC9=upper\r\n\r\n", {{"\xE9T\xE9", "\xE9", "lower"}, {"\xC9t\xC9", "\xE9", "-"}}},
        {"a deleted key is gone from a section left without lines", "[A]\nk=1\n[B]\nj=2\n",
         {del("A", "k"), put("B", "j", "3")}, "[B]\r\nj=3\r\n\r\n", {{"A", "k", "-"}, {"b", "J", "3"}}},
        {"a section erased and written again starts afresh", "[A]\nk=1\nk=2\n",
         {[](TBigIniFile& i) { i.EraseSection("a"); }, put("A", "k", "3")}, "[A]\r\nk=3\r\n\r\n",
         {{"A", "k", "3"}}},
    };
    // A few lookups walk the section; more build its index, which then
    // goes through the changes.
    for (const int lookupsBefore : {0, 20}) {
        for (const Case& c : cases) {
            // Read afresh for each row and each number of lookups, so no index or change is
            // carried from one to the next.
            TBigIniFile ini = TBigIniFile::FromText(c.in);
            // The answers do not matter here; the calls are made for their effect on how later
            // lookups are done.
            for (int i = 0; i < lookupsBefore; ++i) ini.ReadString("A", "k", "");
            for (const Change& change : c.changes) change(ini);
            EXPECT_EQ(ini.Text(), c.out) << c.name;
            for (const Lookup& l : c.lookups)
                EXPECT_EQ(ini.ReadString(l.section, l.key, "-"), l.want)
                    << c.name << ": " << l.section << "/" << l.key << " after " << lookupsBefore << " lookups";
        }
    }
}

// Each key once with the value a lookup gives it, in file order.
TEST(BigIniFile, ReadSectionPairs) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // B.EXE and the second a.exe are repeats and must not appear. The spelling and value kept are
    // those of the first line, so A.EXE stays in capitals, and the b.exe of [Other] must not get
    // in.
    const TBigIniFile ini = TBigIniFile::FromText(
        "[Files]\nb.exe=C:\\B\nA.EXE=C:\\A\nB.EXE=C:\\dup\na.exe=C:\\dup\nv=x=y\n;c=d\n[Other]\nb.exe=no\n");
    struct Case { const char* section; Pairs want; };
    const Case cases[] = {
        {"files", {{"b.exe", "C:\\B"}, {"A.EXE", "C:\\A"}, {"v", "x=y"}, {";c", "d"}}},
        {"Missing", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ini.ReadSectionPairs(c.section), c.want) << c.section;

    TBigIniFile changed = TBigIniFile::FromText("[Files]\nk=1\nK=2\nj=3\n");
    // With k=1 gone, K=2 is the first line of that name, so the pair comes back in that line's
    // spelling and place.
    changed.DeleteKey("Files", "k");
    changed.WriteString("Files", "new", "4");
    EXPECT_EQ(changed.ReadSectionPairs("Files"), (Pairs{{"K", "2"}, {"j", "3"}, {"new", "4"}}));
}

// Appends that outgrow the index built on a small section, and deletes
// that leave most lines dead, past the points where the index is built
// again larger and the section is swept.
TEST(BigIniFile, ManyAppendsAndDeletes) {
    std::string text = "[A]\n";
    for (int i = 0; i < 100; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    TBigIniFile ini = TBigIniFile::FromText(text);
    // Looks a key up while the section still has only its 100 lines, before the appends begin.
    EXPECT_EQ(ini.ReadString("a", "K50", "-"), "50");
    for (int i = 0; i < 1000; ++i) ini.WriteString("A", "new" + std::to_string(i), std::to_string(i));
    // Of the 1000 new keys the 334 with a number divisible by 3 stay, and the next loop keeps 10
    // of the first 100. So 344 of 1100 lines are left, and the deletes use another case than the
    // keys were written in.
    for (int i = 0; i < 1000; ++i)
        if (i % 3 != 0) ini.DeleteKey("A", "NEW" + std::to_string(i));
    for (int i = 0; i < 100; ++i)
        if (i % 10 != 0) ini.DeleteKey("A", "K" + std::to_string(i));
    // The survivors must stand in their first order, the k lines before the new ones, whatever was
    // rebuilt on the way.
    std::string want = "[A]\r\n";
    for (int i = 0; i < 100; i += 10) want += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 1000; i += 3) want += "new" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    EXPECT_EQ(ini.Text(), want + "\r\n");
    struct Case { const char* key; const char* want; };
    // 999 is divisible by 3 and was kept, 998 is not and was deleted; k90 and k91 do the same for
    // the first 100 lines.
    const Case cases[] = {{"k90", "90"}, {"k91", "-"}, {"NEW999", "999"}, {"new998", "-"}, {"new0", "0"}};
    for (const Case& c : cases) EXPECT_EQ(ini.ReadString("A", c.key, "-"), c.want) << c.key;
}

// A quarantine index or settings file far larger than any seen: read from
// disk, changed and written back whole and in order.
TEST(BigIniFile, MillionKeysLoadChangeAndSave) {
    const int n = 1000000;
    // Already in the form a rewrite gives, with CR LF and an empty line after each section, so the
    // expected file differs only by the changes made below.
    std::string text = "[General]\r\nTotalScans=7\r\n\r\n[Files]\r\n";
    for (int i = 0; i < n; ++i) text += "pest" + std::to_string(i) + ".exe=C:\\WINDOWS\\system32\r\n";
    text += "\r\n";
    twtest::TempDir dir;
    const std::string path = dir.Path("Quarantine.ini");
    twtest::WriteFile(path, text);
    {
        TBigIniFile ini(path);
        const auto pairs = ini.ReadSectionPairs("Files");
        ASSERT_EQ(pairs.size(), static_cast<size_t>(n));
        EXPECT_EQ(pairs[n - 1].first, "pest999999.exe");
        EXPECT_EQ(ini.ReadString("FILES", "PEST500000.EXE", ""), "C:\\WINDOWS\\system32");
        // One change of each kind: a line deleted at the front, one replaced in place, one
        // appended at the end, and a value in another section.
        ini.DeleteKey("Files", "pest0.exe");
        ini.WriteString("Files", "pest1.exe", "C:\\TEMP");
        ini.WriteString("Files", "added.exe", "D:\\");
        ini.WriteString("General", "TotalScans", "8");
        ASSERT_TRUE(ini.UpdateFile());
    }
    std::string want = "[General]\r\nTotalScans=8\r\n\r\n[Files]\r\npest1.exe=C:\\TEMP\r\n";
    for (int i = 2; i < n; ++i) want += "pest" + std::to_string(i) + ".exe=C:\\WINDOWS\\system32\r\n";
    want += "added.exe=D:\\\r\n\r\n";
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of tens of megabytes.
    EXPECT_TRUE(twtest::ReadFile(path) == want) << "the rewrite differs from what was expected";
}

TEST(BigIniFile, RewritesOnlyWhenChanged) {
    twtest::TempDir dir;
    const std::string path = dir.Path("test.ini");
    twtest::WriteFile(path, "junk\n[A]\nk=v\n");
    {
        TBigIniFile ini(path);
        // Reading drops the line "junk", but unlike a dropped duplicate section that does not
        // count as a change. With the same value written again, the file keeps its junk and its LF
        // line ends.
        ini.WriteString("A", "k", "v");
        EXPECT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(twtest::ReadFile(path), "junk\n[A]\nk=v\n") << "unchanged: not rewritten";
    {
        TBigIniFile ini(path);
        ini.WriteString("A", "k", "w");
        EXPECT_TRUE(ini.UpdateFile());
    }
    // One real change rewrites the whole file: the junk is gone and every line now ends in CR LF.
    EXPECT_EQ(twtest::ReadFile(path), "[A]\r\nk=w\r\n\r\n");
    EXPECT_EQ(std::distance(twtest::fs::directory_iterator(dir.FsPath()), {}), 1)
        << "the rewrite leaves no temporary file behind";
}

TEST(BigIniFile, MissingFileIsEmptyAndCreatedOnWrite) {
    twtest::TempDir dir;
    const std::string path = dir.Path("new.ini");
    TBigIniFile ini(path);
    // A file that does not exist counts as empty and not as failed to read, so defaults are
    // returned and a first write can create it.
    EXPECT_FALSE(ini.ReadFailed());
    EXPECT_EQ(ini.ReadString("A", "k", "none"), "none");
    ini.WriteString("A", "k", "v");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(twtest::ReadFile(path), "[A]\r\nk=v\r\n\r\n");
}

TEST(BigIniFile, FailedRewriteReportsFalse) {
    twtest::TempDir dir;
    // The folder does not exist, so the file cannot be created. The object still takes the write,
    // and the failure shows only in what UpdateFile returns.
    TBigIniFile ini(dir.Path("no such folder") + "/x.ini");
    ini.WriteString("A", "k", "v");
    EXPECT_FALSE(ini.UpdateFile());
    // The warning gives the path in capitals, so the search is for the upper-case form of what was
    // passed in.
    EXPECT_NE(tw::IniWriteWarningText("c:\\prog\\Quarantine.ini").find("C:\\PROG\\QUARANTINE.INI"),
              std::string::npos);
}

}  // namespace
