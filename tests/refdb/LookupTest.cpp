/*
 * Checks how names, files and cookies are looked up in the signature tables. Load turns a database
 * text into tables; FindSignature searches a key column by halving, and SignatureLookup must give
 * the same index for the same key. On top of that, MatchFile ties a name to a file's digest, which
 * the tests supply through a probe that needs no disk. FindTextInFile and FindCookieSignature are
 * run on real files in a temporary folder.
 */
#include "refdb/Lookup.h"

#include "base/Failure.h"
#include "base/Text.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using tw::ReferenceDatabase;

// Goes through the real loader, so the keys have the letter case and order that the lookups meet
// in use.
ReferenceDatabase Load(const std::string& text) {
    ReferenceDatabase db;
    tw::FillTables(text, db);
    return db;
}

TEST(FindSignature, Cases) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL in the key "ab\0"; a plain literal would end the text there and
    // lose the last two lines.
    const ReferenceDatabase db =
        Load("[Files]\nnotepad.exe=N\nabc.exe=A\n\xE9t\xE9.exe=E\nzz.exe=Z\nab\0=nul\nnotepad=N2\n"s);
    struct Case { std::string key; bool found; };
    const Case cases[] = {
        {"notepad.exe", true}, {"NOTEPAD.EXE", true}, {"NOTEPAD.EX", false}, {"NOTEPAD.EXEE", false},
        {"\xE9T\xE9.exe", true}, {"\xC9T\xC9.EXE", false},  // only ASCII letters change case
        {"", false}, {"zz.exe", true}, {"aaa", false},
        // Equal first eight bytes, or a zero byte against a shorter key:
        // the keys themselves decide.
        {"notepad", true}, {"notepad.", false}, {"AB\0"s, true}, {"ab", false}, {"ab\0\0"s, false},
    };
    std::vector<std::string> keys;
    // Copied in table order, so the column made from this list below has the same positions and
    // both searches can be compared by index.
    for (const std::string_view k : db.FileTable.Keys) keys.emplace_back(k);
    for (const Case& c : cases) {
        const int i = tw::FindSignature(c.key, db.FileTable.Keys);
        EXPECT_EQ(i >= 0, c.found) << c.key;
        // Unsorted, without prefixes, the search reads every key it probes.
        EXPECT_EQ(i, tw::FindSignature(c.key, tw::SignatureTable::FromLists(keys, keys).Keys)) << c.key;
        // Checks that the index points at the right entry, not merely that there is one.
        // CompareKeys takes the letter case out of the comparison.
        if (i >= 0) {
            EXPECT_EQ(tw::CompareKeys(db.FileTable.Keys[static_cast<size_t>(i)], c.key), 0);
        }
    }
}

TEST(FindSignature, PumpsBeforeEachProbe) {
    std::vector<std::string> list;
    // The keys run from "1000" to "1999". All have four digits, so their text order is their
    // number order and the list needs no sorting.
    for (int i = 0; i < 1000; ++i) list.push_back(std::to_string(1000 + i));
    const tw::TextColumn keys = tw::SignatureTable::FromLists(list, list).Keys;
    int pumps = 0;
    EXPECT_EQ(tw::FindSignature("1500", tw::TextColumn(), [&] { ++pumps; }), -1);
    EXPECT_EQ(pumps, 0) << "an empty table answers at once";
    // "0" sorts before every key, so the search keeps halving until nothing is left. For 1000 keys
    // that takes about 10 probes, and a search from end to end would take far more than the 11
    // allowed.
    EXPECT_EQ(tw::FindSignature("0", keys, [&] { ++pumps; }), -1);
    EXPECT_GE(pumps, 1);
    EXPECT_LE(pumps, 11) << "about log2(n) + 1 probes";
}

// The scan's lookups go through a hash of each sorted table; it must give
// the binary search's answer, entry for entry.
TEST(SignatureLookup, AnswersAsTheBinarySearch) {
    using namespace std::string_literals;
    // Checksums keeps its keys as written, so two of them may differ only
    // in case; five equal keys put the binary search's answer in their
    // middle, neither the first nor the last of them.
    const ReferenceDatabase db = Load(
        "[Files]\nNotepad.exe=N\n\xE9t\xE9.exe=E\n=empty name\nb=1\nb=2\nb=3\nb=4\nb=5\na=A\n"
        "a.long.name.past.eight.bytes.exe=L\na.long.name.past.eight.bytes.ex=L2\n"
        "[Checksums]\ntwice.exe=lower\nTWICE.EXE=upper\nonce.exe=O\n"s);
    // The probe is left empty, as looking up a name asks nothing about files.
    const tw::SignatureLookup lookup(db, {});
    struct Case { const char* name; std::string key; const tw::SignatureTable& table; bool found; };
    const Case cases[] = {
        {"another letter case", "NOTEPAD.exe", db.FileTable, true},
        {"a byte past ASCII, as itself", "\xE9T\xE9.EXE", db.FileTable, true},
        {"a byte past ASCII does not change case", "\xC9T\xC9.EXE", db.FileTable, false},
        {"the empty name, listed", "", db.FileTable, true},
        {"the empty name, not listed", "", db.ChecksumTable, false},
        {"one key five times", "B", db.FileTable, true},
        {"beyond the first eight bytes", "A.LONG.NAME.PAST.EIGHT.BYTES.EX", db.FileTable, true},
        {"a prefix of a key", "A.LONG.NAME.PAST.EIGHT.BYTES.E", db.FileTable, false},
        {"a key and more", "a.long.name.past.eight.bytes.exe2", db.FileTable, false},
        {"a zero byte after a key", "a\0"s, db.FileTable, false},
        {"twice, differing in case", "Twice.Exe", db.ChecksumTable, true},
        {"not listed", "unknown.exe", db.FileTable, false},
    };
    for (const Case& c : cases) {
        // The binary search gives the expected index, and found is checked against it first, so
        // the two searches cannot pass by failing in the same way.
        const int binary = tw::FindSignature(c.key, c.table.Keys);
        EXPECT_EQ(binary >= 0, c.found) << c.name;
        EXPECT_EQ(lookup.FindSignature(c.key, c.table.Keys), binary) << c.name;
    }
    // Of equal keys, the one the binary search reaches first, which here is
    // not the first of them in the table.
    size_t firstB = 0;
    while (db.FileTable.Keys[firstB] != "B") ++firstB;
    // The empty name and the three keys beginning with A sort before the first B, so firstB is 4.
    // A hash that simply kept the first of equal keys would answer 4 and fail here.
    EXPECT_NE(lookup.FindSignature("b", db.FileTable.Keys), static_cast<int>(firstB));

    // Runs of equal keys at every place of tables of every size up to 40.
    for (size_t n = 1; n <= 40; ++n) {
        // A run has 2 to 5 keys and never more than the table, so a table of one key gets no
        // round. The starting places go up in steps of three.
        for (size_t run = 2; run <= 5 && run <= n; ++run) {
            for (size_t at = 0; at + run <= n; at += 3) {
                std::vector<std::string> keys;
                for (size_t i = 0; i < n; ++i) {
                    // Every position in the run takes the number of its first one. With n = 5, run
                    // = 2 and at = 3 the keys are k100, k101, k102, k103, k103. Starting at 100
                    // keeps three digits throughout, so text order is number order.
                    const size_t k = i >= at && i < at + run ? at : i;
                    keys.push_back("k" + std::to_string(100 + k));
                }
                tw::SignatureTable table = tw::SignatureTable::FromLists(keys, keys);
                table.Sort();
                // A new lookup for each table, so no answer can rest on anything kept from the
                // table before.
                const tw::SignatureLookup each(db, {});
                for (const std::string& k : keys)
                    EXPECT_EQ(each.FindSignature(k, table.Keys), tw::FindSignature(k, table.Keys))
                        << n << " keys, " << run << " equal from " << at << ": " << k;
                // "k99" is missing and sorts after all the others, as 9 is greater than the 1 that
                // follows their k.
                EXPECT_EQ(each.FindSignature("k99", table.Keys), -1);
            }
        }
    }
}

// MatchFile's decisions, with a probe that records what it was asked.
class MatchFileTest : public ::testing::Test {
protected:
    // The digest that the database lists for pest.exe and kill.exe. The other one is listed for
    // pest.exe too, but no file has it.
    const std::string good = "0123456789abcdef0123456789abcdef";
    const std::string other = "ffffffffffffffffffffffffffffffff";
    std::map<std::string, std::string> digests;  // path -> digest; absent: not a file
    // Paths in the order their digests were asked for; a test reads from it whether a file's
    // content was needed.
    std::vector<std::string> hashed;

    // A file of the map, opened: its digest is recorded when it is asked for.
    class Content : public tw::TFileContent {
    public:
        // Keeps a reference to the fixture, which must outlive every Content made for it.
        Content(MatchFileTest& test, std::string path) : test_(test), path_(std::move(path)) {}
        std::string Md5() override {
            test_.hashed.push_back(path_);
            // The path is in the map already, since the probe hands out no Content for one that is
            // not, so [] adds no entry here.
            return test_.digests[path_];
        }
        size_t ReadAt(uint64_t, void*, size_t) override { return 0; }

    private:
        MatchFileTest& test_;
        std::string path_;
    };

    // The first function says whether a path is a file, the second opens it or returns null. Both
    // hold this, so a lookup made with them may not outlive the fixture.
    tw::FileProbe Probe() {
        return {[this](const std::string& p) { return digests.count(p) > 0; },
                [this](const std::string& p) -> std::unique_ptr<tw::TFileContent> {
                    if (!digests.count(p)) return nullptr;
                    return std::make_unique<Content>(*this, p);
                }};
    }
};

TEST_F(MatchFileTest, Cases) {
    // The checksum line for pest.exe holds a word that is no digest, a digest that fits no file,
    // and the right one in capitals with blanks around the comma. So the list must be searched to
    // its end and compared without regard to case.
    const ReferenceDatabase db = Load(
        "[Files]\npest.exe=Pest\nnosum.exe=No sum\nempty.dat=Empty\n[OtherKill]\nkill.exe=Kill\n"
        "solo.exe=Solo\n[Checksums]\nPEST.EXE=xx " + other + " , 0123456789ABCDEF0123456789ABCDEF\n"
        "kill.exe=" + good + "\nempty.dat=" + tw::kEmptyMd5 + "\n");
    digests = {{"c:\\pest.exe", good}, {"c:\\bad\\pest.exe", "00000000000000000000000000000000"},
               {"c:\\kill.exe", good}, {"c:\\solo.exe", good}, {"c:\\nosum.exe", good},
               {"c:\\empty.dat", tw::kEmptyMd5}};
    const tw::SignatureLookup lookup(db, Probe());

    // description is null where no match is expected, and reads says whether the digest should be
    // asked for. The two are separate: c:\bad\pest.exe is read and then turned down because its
    // digest is not listed.
    struct Case { const char* path; const char* name; const tw::SignatureTable& table;
                  const char* description; bool reads; };
    const Case cases[] = {
        {"c:\\pest.exe", "pest.exe", db.FileTable, "Pest", true},  // digest in capitals, second of two
        {"c:\\bad\\pest.exe", "pest.exe", db.FileTable, nullptr, true},
        {"c:\\unknown.exe", "unknown.exe", db.FileTable, nullptr, false},
        {"c:\\nosum.exe", "nosum.exe", db.FileTable, nullptr, false},  // never read
        {"c:\\folder\\pest.exe", "pest.exe", db.FileTable, nullptr, false},  // not a file
        {"c:\\empty.dat", "empty.dat", db.FileTable, "Empty", true},
        {"c:\\kill.exe", "KILL.EXE", db.ProcessTable, "Kill", true},
        {"c:\\solo.exe", "solo.exe", db.ProcessTable, nullptr, false},  // OtherKill alone
        {"c:\\kill.exe", "kill.exe", db.FileTable, nullptr, false},     // not in the given table
    };
    for (const Case& c : cases) {
        // Cleared for each case, or a read from an earlier one would count for this one.
        hashed.clear();
        // A match needs the name in the given table, a listed checksum for it and a file with that
        // digest. Without the first two the file is not read, which spares the cost of hashing.
        const int i = lookup.MatchFile(c.path, c.name, c.table.Keys);
        if (c.description) {
            ASSERT_GE(i, 0) << c.path;
            // The index belongs to the table passed in, not to the checksum table, so it can pick
            // the description directly.
            EXPECT_EQ(c.table.Values[static_cast<size_t>(i)], c.description) << c.path;
        } else {
            EXPECT_EQ(i, -1) << c.path;
        }
        EXPECT_EQ(!hashed.empty(), c.reads) << c.path;
    }
}

TEST(FindTextInFile, Cases) {
    twtest::TempDir dir;
    std::string boundary(1022, '.');
    boundary += "needle";  // begins in the first 1024-byte block, ends in the second
    std::string atEnd(1018, '.');
    atEnd += "needle";     // ends exactly with the first block
    struct Case { const char* name; std::string content, text; long long want; };
    // want is the offset from 0, or -1. In "ababc" the run "ab" breaks at offset 2, and that same
    // "a" begins the match, so the byte that ends a run must be tried again as a start.
    const Case cases[] = {
        {"after a false start", "aab", "ab", 1},
        {"restart inside a failed run", "ababc", "abc", 2},
        {"first byte", "abc", "a", 0},
        {"across a block boundary", boundary, "needle", 1022},
        {"ends with the block", atEnd, "needle", 1018},
        {"case counts", "abc", "ABC", -1},
        {"longer than the file", "ab", "abc", -1},
        {"empty file", "", "a", -1},
        {"empty text", "abc", "", -1},
        {"binary bytes", std::string("\0\x1A\xFF", 3), std::string("\x1A\xFF", 2), 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.Path("f" + std::to_string(n++));
        twtest::WriteFile(path, c.content);
        EXPECT_EQ(tw::FindTextInFile(c.text, path), c.want) << c.name;
    }
}

TEST(FindTextInFile, PumpsAfterEachBlock) {
    twtest::TempDir dir;
    // 2049 bytes are two blocks of 1024 and one byte, so three pumps are due once the whole file
    // is read without a find.
    twtest::WriteFile(dir.Path("f"), std::string(2049, 'x'));
    int pumps = 0;
    EXPECT_EQ(tw::FindTextInFile("y", dir.Path("f"), [&] { ++pumps; }), -1);
    EXPECT_EQ(pumps, 3);
}

TEST(FindTextInFile, UnreadableFileTravelsUp) {
    twtest::TempDir dir;
    try {
        // A file that cannot be opened must throw and not return -1, or it would look like a file
        // without the text.
        tw::FindTextInFile("x", dir.Path("missing"));
        ADD_FAILURE();
    } catch (const tw::Failure& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
}

TEST(FindCookieSignature, FirstSignatureInFileOrder) {
    twtest::TempDir dir;
    // The order meant is that of the [Cookies] section. In a table sorted by name "five" would be
    // entry 0 and win, but the answer wanted is 3, the place of "three" as listed.
    const ReferenceDatabase db = Load("[Cookies]\nzero=0\none=1\ntwo=2\nthree=3\nfour=4\nfive=5\n");
    // An empty probe is enough here too: the cookie file is opened by its path and not through the
    // probe.
    const tw::SignatureLookup lookup(db, {});
    twtest::WriteFile(dir.Path("c.txt"), "user@site five three\n");
    twtest::WriteFile(dir.Path("clean.txt"), "user@site\n");
    EXPECT_EQ(lookup.FindCookieSignature(dir.Path("c.txt")), 3);
    EXPECT_EQ(lookup.FindCookieSignature(dir.Path("clean.txt")), -1);
    EXPECT_THROW(lookup.FindCookieSignature(dir.Path("gone.txt")), tw::Failure);
}

}  // namespace
