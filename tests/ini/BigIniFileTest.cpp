#include "ini/BigIniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using tw::TBigIniFile;

// What survives a read, shown as the text the rewrite would write.
TEST(BigIniFile, ReadingRules) {
    struct Case { const char* name; std::string in; std::string out; };
    const std::string long300 = "k=" + std::string(298, 'v');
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBigIniFile::FromText(c.in).Text(), c.out) << c.name;
}

TEST(BigIniFile, LookupRules) {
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
    EXPECT_TRUE(ini.Modified()) << "dropping a duplicate section is a change";
}

TEST(BigIniFile, LinesAreLookedUpByTheirFirst255Characters) {
    const std::string longKey(300, 'k');
    const TBigIniFile ini = TBigIniFile::FromText("[A]\n" + longKey + "=v\n" + std::string(254, 'x') + "=v\n");
    // The '=' of the first line lies beyond 255 characters: not an entry.
    std::vector<std::string> keys;
    ini.ReadSection("A", keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], std::string(254, 'x'));
    EXPECT_EQ(ini.ReadString("A", keys[0], "?"), "") << "a 256-character line loses its last character";
}

TEST(BigIniFile, ReadSectionPumpsAfterEachKey) {
    const TBigIniFile ini = TBigIniFile::FromText("[S]\na=1\nb=2\na=3\n[T]\nc=4\n");
    std::vector<std::string> keys, lines;
    int pumps = 0;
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
    for (int i = 0; i < 160000; ++i)
        text += "[Section" + std::to_string(i % 80000) + "]\nk=" + std::to_string(i) + "\n";
    TBigIniFile ini = TBigIniFile::FromText(text);
    EXPECT_EQ(ini.ReadSections().size(), 80000u);
    EXPECT_EQ(ini.ReadString("SECTION79999", "k", ""), "79999");
    EXPECT_EQ(ini.ReadString("section0", "k", ""), "0");
    ini.EraseSection("Section0");
    ini.WriteString("Section0", "k", "new");
    EXPECT_EQ(ini.ReadString("Section0", "k", ""), "new");
    EXPECT_EQ(ini.ReadString("Section1", "k", ""), "1") << "erasing keeps the others found";
}

TEST(BigIniFile, WritingRules) {
    TBigIniFile ini = TBigIniFile::FromText("[A]\nx=1\ny=2\n[B]\nz=3\n");
    ini.WriteString("a", "x", "1");
    EXPECT_FALSE(ini.Modified()) << "a value written unchanged is no change";
    EXPECT_EQ(ini.Text(), "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n\r\n");

    ini.WriteString("a", "X", "9");       // replaced where it stands, in the new spelling
    ini.WriteString("A", "new", "n");     // appended to its section
    ini.WriteString("C", "c", "c");       // a new section at the end
    ini.DeleteKey("B", "Z");              // B is left without lines
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.Text(), "[A]\r\nX=9\r\ny=2\r\nnew=n\r\n\r\n[C]\r\nc=c\r\n\r\n");

    ini.EraseSection("a");
    ini.WriteString("C", "long", std::string(300, 'v'));
    EXPECT_EQ(ini.Text(), "[C]\r\nc=c\r\nlong=" + std::string(250, 'v') + "\r\n\r\n")
        << "a written line is cut after 255 characters";
}

TEST(BigIniFile, RewritesOnlyWhenChanged) {
    twtest::TempDir dir;
    const std::string path = dir.Path("test.ini");
    twtest::WriteFile(path, "junk\n[A]\nk=v\n");
    {
        TBigIniFile ini(path);
        ini.WriteString("A", "k", "v");
        EXPECT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(twtest::ReadFile(path), "junk\n[A]\nk=v\n") << "unchanged: not rewritten";
    {
        TBigIniFile ini(path);
        ini.WriteString("A", "k", "w");
        EXPECT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(twtest::ReadFile(path), "[A]\r\nk=w\r\n\r\n");
    EXPECT_EQ(std::distance(twtest::fs::directory_iterator(dir.FsPath()), {}), 1)
        << "the rewrite leaves no temporary file behind";
}

TEST(BigIniFile, MissingFileIsEmptyAndCreatedOnWrite) {
    twtest::TempDir dir;
    const std::string path = dir.Path("new.ini");
    TBigIniFile ini(path);
    EXPECT_FALSE(ini.ReadFailed());
    EXPECT_EQ(ini.ReadString("A", "k", "none"), "none");
    ini.WriteString("A", "k", "v");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(twtest::ReadFile(path), "[A]\r\nk=v\r\n\r\n");
}

TEST(BigIniFile, FailedRewriteReportsFalse) {
    twtest::TempDir dir;
    TBigIniFile ini(dir.Path("no such folder") + "/x.ini");
    ini.WriteString("A", "k", "v");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_NE(tw::IniWriteWarningText("c:\\prog\\Quarantine.ini").find("C:\\PROG\\QUARANTINE.INI"),
              std::string::npos);
}

}  // namespace
