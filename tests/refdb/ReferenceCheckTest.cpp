/*
 * Feeds small database texts, built in memory, to the checker and the version tools and compares
 * what comes back. CheckReferenceText turns a text into a report of findings and totals, and
 * FormatCheckReport prints that report, so the tests look at both the findings and the printed
 * words. The version tests take a second path: SetDatabaseVersion edits a text,
 * ReadDatabaseVersion reads the result back, and DumpVersion puts a version on one tab-separated
 * line. The tests share no state and can run in any order.
 */
#include "refdb/ReferenceCheck.h"

#include "refdb/DatabaseVersion.h"

#include <gtest/gtest.h>

namespace {

// One fixture with every kind of finding; each row names the line and a
// piece of the message the author is meant to read.
TEST(ReferenceCheck, FindsWhatWillNotLoadAsWritten) {
    const std::string text =
        "stray=1\n"                                  // 1 before any section
        "[Files]\n"                                  // 2
        "a.exe=A\n"                                  // 3
        "plain line\n"                               // 4 no '='
        " b.exe=B\n"                                 // 5 leading blank
        "A.EXE=again\n"                              // 6 duplicate (names without case)
        "c.exe=" + std::string(260, 'c') + "\n"      // 7 cut
        "[ Registry ]\n"                             // 8 blanks inside brackets
        "[Info]\n"                                   // 9 unknown: a note only
        "x=1\n"                                      // 10
        "[Checksums]\n"                              // 11
        "a.exe=0123456789abcdef0123456789abcdef\n"   // 12
        "c.exe=0123456789abcdef0123456789abcdef0\n"  // 13 33 digits: no digest
        "orphan.exe=0123456789abcdef0123456789ABCDEF\n"  // 14 neither Files nor OtherKill
        "[files]\n"                                  // 15 duplicate section
        "d.exe=D\n"                                  // 16
        "[Cookies]\n"                                // 17
        "=empty\n"                                   // 18
        "Track=1\ntrack=2\n"                         // 19, 20: cookies compare with case
        "\x1A" "after=end\n";
    const tw::CheckReport report = tw::CheckReferenceText(text);

    struct Want { size_t line; const char* piece; bool problem; };
    const Want wants[] = {
        {1, "before the first section", true},
        {4, "no \"=\"", true},
        {5, "leading or trailing blanks", true},
        {6, "duplicate key \"A.EXE\" (first at line 3)", true},
        {7, "the last 11 will be cut", true},
        {8, "not section [Registry]", true},
        {9, "not read by the program", false},
        {13, "no 32-digit hexadecimal digest", true},
        {14, "\"ORPHAN.EXE\" is in neither", true},
        {15, "duplicate section (first at line 2)", true},
        {18, "empty key", true},
        {0, "0x1A", true},
        {0, "B.EXE\" has no checksum", false},  // the key keeps its blank
        {0, "no [Version] section", true},
    };
    for (const Want& w : wants) {
        // One and the same finding must match in line, kind and text; a right message at a wrong
        // line does not count. A miss prints the whole report, so the finding that came instead
        // can be read off.
        bool seen = false;
        for (const tw::CheckFinding& f : report.findings)
            seen |= f.line == w.line && f.problem == w.problem && f.message.find(w.piece) != std::string::npos;
        EXPECT_TRUE(seen) << "line " << w.line << ": " << w.piece << "\n"
                          << tw::FormatCheckReport(report, "db");
    }
    for (const tw::CheckFinding& f : report.findings)
        EXPECT_NE(f.line, 20u) << "cookie texts differing in case are not duplicates";
    // Twelve rows of wants are problems and two are notes. As each row has been looked for above,
    // this count fails when the checker reports a problem that no row names.
    EXPECT_EQ(report.Problems(), 12u);
    EXPECT_EQ(report.totals.spyware, 4u);  // a, " b", A again, c
}

// The closing 0x1A is no problem here because nothing follows it, unlike in the fixture above. A
// name that stands in both [Files] and [OtherKill] is none either.
TEST(ReferenceCheck, CleanDatabaseHasNoProblems) {
    const std::string text =
        "[Version]\r\nNumber=2026121901\r\nReleased=2026-12-19\r\n"
        "[Files]\r\nTestPest.exe=Test\r\n[Checksums]\r\nTestPest.exe=0123456789abcdef0123456789abcdef\r\n"
        "[OtherKill]\r\nTestPest.exe=Test\r\n[Cookies]\r\ncookie=C\r\n[Registry]\r\n{k}=K\r\n\x1A";
    const tw::CheckReport report = tw::CheckReferenceText(text);
    EXPECT_EQ(report.Problems(), 0u) << tw::FormatCheckReport(report, "db");
    const std::string printed = tw::FormatCheckReport(report, "db");
    EXPECT_NE(printed.find("[Version] 2026121901, released 2026-12-19\n[Files] 1 entries\n"), std::string::npos)
        << printed;
    // The total counts a [Files] entry twice, once as spyware and once as a process: 1 spyware, 2
    // processes (one from each of [Files] and [OtherKill]), 1 registry entry and 1 cookie make 5.
    // Checksums add nothing.
    EXPECT_NE(printed.find("Total cookie signatures: 1\nTotal signatures: 5\nno problems\n"), std::string::npos) << printed;
}

// A database from which nothing loads is a problem however tidy it looks.
TEST(ReferenceCheck, NothingLoadsIsAProblem) {
    struct Case { const char* name; std::string text; const char* piece; };
    const Case cases[] = {
        {"empty file", "", "empty file: the program will load nothing"},
        {"sections without entries", "[Files]\r\n[Registry]\r\n", "no signatures"},
        {"checksums alone", "[Checksums]\r\na.exe=0123456789abcdef0123456789abcdef\r\n", "no signatures"},
    };
    for (const Case& c : cases) {
        const tw::CheckReport report = tw::CheckReferenceText(c.text);
        const std::string printed = tw::FormatCheckReport(report, "db");
        // Only a lower bound, because these texts also lack a [Version] section and may collect
        // other problems; the piece looked for next pins the reason that matters.
        EXPECT_GE(report.Problems(), 1u) << c.name;
        EXPECT_NE(printed.find(c.piece), std::string::npos) << c.name << "\n" << printed;
        EXPECT_EQ(printed.find("no problems"), std::string::npos) << c.name;
    }
}

// Each header is checked against the earlier ones by name, not one by one.
TEST(ReferenceCheck, ManySections) {
    std::string text = "[Version]\nNumber=1\nReleased=2026-01-01\n[Files]\na.exe=A\n";
    // The names s0 to s24999 come round twice, so each header of the second half repeats one from
    // the first. Comparing each header with all those before it would take over a billion
    // comparisons for these 50,000.
    for (int i = 0; i < 50000; ++i) text += "[s" + std::to_string(i % 25000) + "]\nk=v\n";
    const tw::CheckReport report = tw::CheckReferenceText(text);
    // The first 25,000 unknown sections give notes, not problems, and so does a.exe for having no
    // checksum. Only the repeated headers are left to count.
    EXPECT_EQ(report.Problems(), 25000u) << "the second 25,000 are duplicates";
    EXPECT_EQ(report.totals.spyware, 1u);
}

// What the check says of [Version], ahead of tables that are clean: the
// one finding expected (none for line 0 and an empty piece), how many
// problems in all, and the summary line.
TEST(ReferenceCheck, VersionFindings) {
    // The one file has its checksum, so these tables add no problem and the count in each case
    // comes from the version part alone.
    const std::string tables =
        "[Files]\r\na.exe=A\r\n[Checksums]\r\na.exe=0123456789abcdef0123456789abcdef\r\n";
    struct Case {
        const char* name;
        std::string version;
        size_t line;
        const char* piece;
        size_t problems;
        const char* summary;
    };
    // Number=0 is refused because 0 is what a release without a version counts as. 2026 is no leap
    // year, so February 29 is no date. When both values are bad only Number is named, even if
    // Released stands on an earlier line. Blanks in the brackets cost two problems: the odd header
    // itself, and the [Version] section that is then missing.
    const Case cases[] = {
        {"valid", "[Version]\r\nNumber=2026121901\r\nReleased=2026-12-19\r\n", 0, "", 0,
         "[Version] 2026121901, released 2026-12-19"},
        {"names in any case, other keys passed over",
         "[version]\r\nnumber=5\r\nComment=x\r\nRELEASED=2026-01-31\r\n", 0, "", 0, "[Version] 5, released 2026-01-31"},
        {"missing", "", 0, "no [Version] section: a release without one counts as 0", 1, "[Version] missing"},
        {"no Number: at the header", "\r\n[Version]\r\nReleased=2026-12-19\r\n", 2,
         "the version cannot be read: [Version] has no Number=", 1, "[Version] cannot be read"},
        {"bad Number: at its line", "[Version]\r\nReleased=2026-12-19\r\nNumber=12x\r\n", 3,
         "Number=12x is not a whole number", 1, "[Version] cannot be read"},
        {"Number 0", "[Version]\r\nNumber=0\r\nReleased=2026-12-19\r\n", 2, "Number=0 is not", 1,
         "[Version] cannot be read"},
        {"no Released: at the header", "[Version]\r\nNumber=3\r\n", 1, "[Version] has no Released=", 1,
         "[Version] cannot be read"},
        {"no such day: at its line", "[Version]\r\nReleased=2026-02-29\r\nNumber=3\r\n", 2,
         "Released=2026-02-29 is not a date", 1, "[Version] cannot be read"},
        {"a bad Number is named before a bad date", "[Version]\r\nReleased=x\r\nNumber=y\r\n", 3, "Number=y", 1,
         "[Version] cannot be read"},
        {"duplicate Number: the first counts", "[Version]\r\nNumber=4\r\nReleased=2026-12-19\r\nNUMBER=9\r\n", 4,
         "duplicate key \"NUMBER\" (first at line 2); only the first counts", 1, "[Version] 4, released 2026-12-19"},
        {"duplicate Released", "[Version]\r\nReleased=2026-12-19\r\nNumber=4\r\nReleased=junk\r\n", 4,
         "duplicate key \"Released\" (first at line 2)", 1, "[Version] 4, released 2026-12-19"},
        {"a second section is not read",
         "[Version]\r\nNumber=4\r\nReleased=2026-12-19\r\n[VERSION]\r\nNumber=9\r\nNumber=10\r\n", 4,
         "duplicate section (first at line 1)", 1, "[Version] 4, released 2026-12-19"},
        {"blanks inside the brackets", "[ Version ]\r\nNumber=4\r\nReleased=2026-12-19\r\n", 1,
         "not section [Version]", 2, "[Version] missing"},
    };
    for (const Case& c : cases) {
        // The version part goes first, so the expected line numbers count from its own first line.
        const tw::CheckReport report = tw::CheckReferenceText(c.version + tables);
        const std::string printed = tw::FormatCheckReport(report, "db");
        EXPECT_EQ(report.Problems(), c.problems) << c.name << "\n" << printed;
        // Taking in the line break and the [Files] line that follows proves the summary ends there
        // and nothing is printed between the two.
        EXPECT_NE(printed.find(std::string(c.summary) + "\n[Files] 1 entries\n"), std::string::npos)
            << c.name << "\n" << printed;
        if (*c.piece) {
            bool seen = false;
            for (const tw::CheckFinding& f : report.findings)
                seen |= f.problem && f.line == c.line && f.message.find(c.piece) != std::string::npos;
            EXPECT_TRUE(seen) << c.name << "\n" << printed;
        }
        // [Version] must be known as a section that is read, or its header would draw the note
        // given to [Info] in the first test.
        EXPECT_EQ(printed.find("not read by the program"), std::string::npos) << c.name << "\n" << printed;
    }
}

// The [Version] set in a plain text: each result read back as the program
// reads it says the version set.
TEST(ReferenceCheck, SetDatabaseVersion) {
    // The ignored lines are numbered from 1 and name later Number or Released lines in the section
    // that were left alone because only the first of each is read.
    struct Case {
        const char* name;
        std::string before, after;
        std::vector<size_t> ignored;
    };
    const std::string v = "[Version]\r\nNumber=7\r\nReleased=2026-12-19\r\n";
    const Case cases[] = {
        {"empty file", "", v, {}},
        {"none: added at the top, CR LF", "[Files]\r\na=A\r\n", v + "\r\n[Files]\r\na=A\r\n", {}},
        {"none: LF kept", "[Files]\na=A\n", "[Version]\nNumber=7\nReleased=2026-12-19\n\n[Files]\na=A\n", {}},
        {"no line end at all: CR LF", "[Files]", v + "\r\n[Files]", {}},
        {"replaced; other lines and names of any case kept",
         "[Files]\r\na=A\r\n[version]\r\nnumber=1\r\nNote=n\r\nReleased=2000-01-01\r\n[Registry]\r\n",
         "[Files]\r\na=A\r\n[version]\r\nNumber=7\r\nNote=n\r\nReleased=2026-12-19\r\n[Registry]\r\n", {}},
        {"a line's own end kept", "[Version]\nNumber=1\r\nReleased=x\n", "[Version]\nNumber=7\r\nReleased=2026-12-19\n",
         {}},
        {"Number added after the header, before a Released right there", "[Version]\r\nReleased=x\r\n", v, {}},
        {"Released added after Number", "[Version]\r\nNumber=1\r\n[Files]\r\n", v + "[Files]\r\n", {}},
        {"both added under a last header without a line end", "a\r\n[Version]", "a\r\n" + v, {}},
        {"Released added after a last line without a line end", "[Version]\nNumber=1",
         "[Version]\nNumber=7\nReleased=2026-12-19\n", {}},
        {"later keys left as written",
         "[Version]\r\nNumber=1\r\nNUMBER=2\r\nReleased=x\r\nreleased=y\r\n",
         "[Version]\r\nNumber=7\r\nNUMBER=2\r\nReleased=2026-12-19\r\nreleased=y\r\n", {3, 5}},
        {"a second section untouched", "[Version]\r\nNumber=1\r\nReleased=x\r\n[Version]\r\nNumber=2\r\n",
         v + "[Version]\r\nNumber=2\r\n", {}},
        {"one after 0x1A is not read: added at the top, the bytes after kept",
         "[Files]\r\n\x1A[Version]\r\nNumber=1\r\n", v + "\r\n[Files]\r\n\x1A[Version]\r\nNumber=1\r\n", {}},
        {"blanks in the brackets: not the section", "[ Version ]\r\nNumber=1\r\n",
         v + "\r\n[ Version ]\r\nNumber=1\r\n", {}},
    };
    for (const Case& c : cases) {
        const tw::VersionEdit edit = tw::SetDatabaseVersion(c.before, 7, {2026, 12, 19});
        EXPECT_EQ(edit.text, c.after) << c.name;
        EXPECT_EQ(edit.ignoredLines, c.ignored) << c.name;
        // Comparing texts shows where the lines went; reading them back shows that the reader
        // picks the new values, even with old duplicates, a second section or bytes after 0x1A
        // still in the text.
        const tw::TDatabaseVersion read = tw::ReadDatabaseVersion(edit.text);
        EXPECT_TRUE(read.Valid() && read.number == 7u && tw::FormatReleaseDate(read.released) == "2026-12-19")
            << c.name << ": " << read.Text();
    }
}

TEST(ReferenceCheck, DumpVersion) {
    // Filled in by hand, so the dump is tested apart from the reader. The reason goes out as the
    // third field, where a valid version has its number and date in the second and third.
    tw::TDatabaseVersion malformed;
    malformed.state = tw::TDatabaseVersion::State::Malformed;
    malformed.problem = "[Version] has no Number=";
    EXPECT_EQ(tw::DumpVersion(malformed), "Version\tmalformed\t[Version] has no Number=\n");
    // A version left at its defaults stands for a text without a [Version] section and has no
    // third field.
    EXPECT_EQ(tw::DumpVersion({}), "Version\tnone\n");
    EXPECT_EQ(tw::DumpVersion(tw::ReadDatabaseVersion("[Version]\nNumber=12\nReleased=1900-01-01\n")),
              "Version\t12\t1900-01-01\n");
}

}  // namespace
