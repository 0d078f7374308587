#include "refdb/ReferenceDatabase.h"

#include "ReferenceModel.h"
#include "SigningSupport.h"
#include "base/Failure.h"
#include "base/Text.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

using tw::ReferenceDatabase;
using tw::SignatureTable;
using Lines = std::vector<std::string>;

const tw::TCipherKey kKey{46877, 12979, 27361};

ReferenceDatabase Load(const std::string& text, tw::SignatureTotals* totals = nullptr) {
    ReferenceDatabase db;
    const tw::SignatureTotals t = tw::FillTables(text, db);
    if (totals) *totals = t;
    return db;
}

Lines Strings(const tw::TextColumn& column) {
    Lines out;
    for (const std::string_view text : column) out.emplace_back(text);
    return out;
}

TEST(ReferenceDatabase, SectionAndEntryRules) {
    struct Case { const char* name; std::string text; Lines keys, values; };
    const Case cases[] = {
        {"section names without case", "[files]\na.exe=A\n", {"A.EXE"}, {"A"}},
        {"blanks inside the brackets", "[ Files ]\na.exe=A\n", {}, {}},
        {"further '=' belong to the value", "[Files]\na.exe=Adware=x\n", {"A.EXE"}, {"Adware=x"}},
        {"no '=': no entry", "[Files]\na.exe\nb.exe=B\n", {"B.EXE"}, {"B"}},
        {"nothing trimmed", "[Files]\na.exe = Adware\n", {"A.EXE "}, {" Adware"}},
        {"first of two Files sections", "[Files]\na.exe=A\n[Files]\nb.exe=B\n", {"A.EXE"}, {"A"}},
        {"';' is no comment", "[Files]\n;x.exe=X\n", {";X.EXE"}, {"X"}},
        {"300 characters lose the last 45", "[Files]\na.exe=" + std::string(294, 'd') + "\n",
         {"A.EXE"}, {std::string(249, 'd')}},
        {"0x1A ends the text", "[Files]\na.exe=A\x1A\nb.exe=B\n", {"A.EXE"}, {"A"}},
        {"every CR dropped", "[Files]\r\na\r.exe=A\rB\r\r\nb.exe=B\r", {"A.EXE", "B.EXE"}, {"AB", "B"}},
        {"a CR counts no character of the 255", "[Files]\na.exe=" + std::string(248, 'd') + "\r\rZ!\n",
         {"A.EXE"}, {std::string(248, 'd') + "Z"}},
        {"upper-casing leaves other bytes", "[Files]\n\xE9t\xE9.exe=E\n", {"\xE9T\xE9.EXE"}, {"E"}},
    };
    for (const Case& c : cases) {
        const ReferenceDatabase db = Load(c.text);
        EXPECT_EQ(Strings(db.FileTable.Keys), c.keys) << c.name;
        EXPECT_EQ(Strings(db.FileTable.Values), c.values) << c.name;
        // The load's own way: deciphered as the lines are read.
        ReferenceDatabase fromFile;
        tw::LoadReferenceData(twtest::Enciphered(c.text, kKey), kKey, fromFile);
        EXPECT_EQ(Strings(fromFile.FileTable.Keys), c.keys) << c.name << ", enciphered";
        EXPECT_EQ(Strings(fromFile.FileTable.Values), c.values) << c.name << ", enciphered";
    }
}

TEST(ReferenceDatabase, TablesAndTotals) {
    std::string text = "[Registry]\n";
    for (int i = 0; i < 4; ++i) text += "{r" + std::to_string(i) + "}=Reg " + std::to_string(i) + "\n";
    text += "[OtherKill]\nzz.exe=Z\nbb.exe=B\nkk.exe=K\n[Files]\n";
    for (int i = 9; i >= 0; --i) text += "f" + std::to_string(i) + ".dll=File " + std::to_string(i) + "\n";
    text += "[Cookies]\nzeta=Last cookie\nalpha=First=cookie\n[Checksums]\nb.exe=1\nA.EXE=2\nc.exe=3\n";

    tw::SignatureTotals totals;
    const ReferenceDatabase db = Load(text, &totals);
    EXPECT_EQ(totals.spyware, 10u);
    EXPECT_EQ(totals.process, 13u);
    EXPECT_EQ(totals.registry, 4u);
    EXPECT_EQ(totals.cookie, 2u);
    // The sum of the kinds listed, cookies among them: the count the saved
    // report gives too.
    EXPECT_EQ(totals.all(), 29u);
    EXPECT_EQ(db.SignatureCount(), 29u);

    EXPECT_EQ(db.FileTable.Keys.front(), "F0.DLL");
    EXPECT_EQ(db.FileTable.Values.front(), "File 0");
    EXPECT_EQ(db.ProcessTable.Keys[0], "BB.EXE");
    EXPECT_EQ(db.ProcessTable.Keys[1], "F0.DLL");
    EXPECT_EQ(db.ProcessTable.Keys.back(), "ZZ.EXE");
    EXPECT_EQ(db.ProcessTable.Values.back(), "Z");
    EXPECT_EQ(Strings(db.RegistryTable.Keys), (Lines{"{R0}", "{R1}", "{R2}", "{R3}"}));
    // Checksums keep their case and their whole lines; cookies keep file order.
    EXPECT_EQ(Strings(db.ChecksumTable.Keys), (Lines{"A.EXE", "b.exe", "c.exe"}));
    EXPECT_EQ(Strings(db.ChecksumTable.Values), (Lines{"A.EXE=2", "b.exe=1", "c.exe=3"}));
    EXPECT_EQ(Strings(db.CookieTable.Keys), (Lines{"zeta", "alpha"}));
    EXPECT_EQ(Strings(db.CookieTable.Values), (Lines{"Last cookie", "First=cookie"}));
}

TEST(ReferenceDatabase, MissingSectionsLoadEmpty) {
    for (const std::string& text : {std::string("[Files]\na.exe=A\n"), std::string("no sections=at all\n"),
                                    std::string("\x01\xFF garbage \x1A")}) {
        tw::SignatureTotals totals;
        const ReferenceDatabase db = Load(text, &totals);
        EXPECT_EQ(db.ChecksumTable.Count(), 0u);
        EXPECT_EQ(totals.all(), db.FileTable.Count() * 2);
    }
}

// Pins the partition scheme: equal keys end in the order this exact
// quicksort leaves them, which a stable sort would not (2, 1, 3, 4).
TEST(ReferenceDatabase, SortKeepsItsOrderForEqualKeys) {
    SignatureTable t = SignatureTable::FromLists({"X", "A", "X", "X"}, {"1", "2", "3", "4"});
    tw::SortTable(t);
    EXPECT_EQ(Strings(t.Keys), (Lines{"A", "X", "X", "X"}));
    EXPECT_EQ(Strings(t.Values), (Lines{"2", "4", "3", "1"}));

    SignatureTable one = SignatureTable::FromLists({"b"}, {"1"});
    tw::SortTable(one);
    EXPECT_EQ(Strings(one.Keys), (Lines{"b"}));
}

TEST(ReferenceDatabase, SortHandlesLargeAndSortedInput) {
    Lines keys;
    for (int i = 0; i < 100000; ++i) keys.push_back(std::to_string(1000000 + (i % 2 ? i : 100000 - i)));
    SignatureTable t = SignatureTable::FromLists(keys, keys);
    tw::SortTable(t);
    for (size_t i = 1; i < t.Count(); ++i) ASSERT_LE(t.Keys[i - 1], t.Keys[i]);
    for (size_t i = 0; i < t.Count(); ++i) ASSERT_EQ(t.Keys[i], t.Values[i]);
}

// A key from few bytes, so that many keys tie: letters in both cases (they
// tie once upper-cased), a zero byte, a byte above 0x7F, and lengths on
// both sides of the twelve bytes the fast sort looks at first.
std::string TieProneKey(std::mt19937& rng) {
    static const char bytes[] = {'a', 'A', 'b', 'B', '\0', '\xE9', '~'};
    const size_t length = rng() % 3 == 0 ? rng() % 4 : 6 + rng() % 12;
    std::string key(length, 'a');
    for (char& c : key) c = bytes[rng() % 2 ? rng() % 2 : rng() % sizeof bytes];
    return key;
}

// The fast sort of the model's table gives the keys and values in the
// very order the plain scheme leaves them.
void ExpectSortedAsTheQuicksort(twmodel::Table model) {
    SignatureTable t = SignatureTable::FromLists(model.keys, model.values);
    tw::SortTable(t);
    twmodel::ExactQuickSort(model);
    EXPECT_EQ(Strings(t.Keys), model.keys);
    EXPECT_EQ(Strings(t.Values), model.values);
}

// The fast sort against a plain transcription of the partition scheme:
// equal keys must end in the very order the scheme leaves them.
TEST(ReferenceDatabase, SortOrdersTiesExactlyAsTheQuicksort) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 400; ++round) {
        const size_t n = round < 390 ? rng() % 200 : 5000 + rng() % 5000;
        twmodel::Table model;
        for (size_t i = 0; i < n; ++i) {
            // Half the rounds tie everywhere; the other half only here and
            // there, among keys that are otherwise all different.
            if (round % 2 == 0 || i == 0)
                model.keys.push_back(TieProneKey(rng));
            else if (rng() % 50 == 0)
                model.keys.push_back(tw::UpperCaseAscii(model.keys[rng() % i]));
            else
                model.keys.push_back("k" + std::to_string(rng()));
            model.values.push_back(std::to_string(i));
        }
        SCOPED_TRACE(round);
        ExpectSortedAsTheQuicksort(model);
        if (::testing::Test::HasFailure()) return;
    }
}

// Keys of every byte value at every place: fewer of their first twelve
// bytes fit in the number the fast sort packs beside the entry's index,
// so keys alike in the packed bytes and unlike after them are ordered by
// the rest of the key, and keys equal but for case by the scheme.
TEST(ReferenceDatabase, SortOrdersKeysOfEveryByteExactlyAsTheQuicksort) {
    std::mt19937 rng(4711);
    for (int round = 0; round < 8; ++round) {
        const size_t n = 3000 + rng() % 6000;
        twmodel::Table model;
        for (size_t i = 0; i < n; ++i) {
            std::string key;
            const std::string& other = model.keys.empty() ? key : model.keys[rng() % model.keys.size()];
            switch (rng() % 4) {
                case 0: key = tw::UpperCaseAscii(other); break;                // equal to another
                case 1: key = other.substr(0, 6 + rng() % 10); break;          // begins like another
                default: break;
            }
            const size_t length = key.size() + rng() % 16;
            while (key.size() < length) key += static_cast<char>(rng() % 256);
            model.keys.push_back(key);
            model.values.push_back(std::to_string(i));
        }
        SCOPED_TRACE(round);
        ExpectSortedAsTheQuicksort(model);
        if (::testing::Test::HasFailure()) return;
    }
}

// The whole fast load against the straightforward one (every line a
// string, read through the cached INI file, sorted by the plain scheme),
// on random databases with duplicate sections, long lines, stray CRs and
// names that tie.
TEST(ReferenceDatabase, LoadMatchesTheStraightforwardLoad) {
    const char* const headers[] = {"[Files]", "[files]", "[OtherKill]", "[Checksums]", "[Cookies]",
                                   "[REGISTRY]", "[Other]", "[ Files ]", "[Files"};
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int lines = static_cast<int>(rng() % 120);
        for (int i = 0; i < lines; ++i) {
            switch (rng() % 8) {
                case 0: text += headers[rng() % 9]; break;
                case 1: text += TieProneKey(rng) + "=" + std::string(rng() % 300, 'v'); break;
                case 2: text += "no equals"; break;
                case 3: text += TieProneKey(rng) + "\r=x\r"; break;
                default: text += TieProneKey(rng) + "=d" + std::to_string(i) + "=more"; break;
            }
            text += rng() % 4 ? "\r\n" : "\n";
        }
        ReferenceDatabase plain, enciphered;
        tw::FillTables(text, plain);
        // Deciphered a block at a time as the lines are read, lines across
        // the blocks' edges among them.
        tw::LoadReferenceData(twtest::Enciphered(text, kKey), kKey, enciphered);
        const twmodel::Tables model = twmodel::LoadModel(text);
        for (const ReferenceDatabase* db : {&plain, &enciphered}) {
            const char* const how = db == &plain ? "" : ", enciphered";
            const std::pair<const SignatureTable*, const twmodel::Table*> pairs[] = {
                {&db->FileTable, &model.files},       {&db->ChecksumTable, &model.checksums},
                {&db->CookieTable, &model.cookies},   {&db->ProcessTable, &model.process},
                {&db->RegistryTable, &model.registry}};
            for (const auto& [table, want] : pairs) {
                ASSERT_EQ(Strings(table->Keys), want->keys) << "round " << round << how;
                ASSERT_EQ(Strings(table->Values), want->values) << "round " << round << how;
            }
        }
    }
}

class LoadFromFile : public ::testing::Test {
protected:
    void SetUp() override { twtest::SetEnv(twtest::TempVariable(), temp.Dir()); }
    void TearDown() override { twtest::SetEnv(twtest::TempVariable(), saved); }

    void WriteDatabase(const std::string& plain, const tw::TCipherKey& key) {
        twtest::WriteFile(program.Path(tw::kReferenceFileName), twtest::Enciphered(plain, key));
    }
    size_t TempFiles() const { return twtest::Entries(temp); }

    std::string saved = twtest::fs::temp_directory_path().string();
    twtest::TempDir program, temp;
    ReferenceDatabase db;
    tw::LoadReport report;
};

TEST_F(LoadFromFile, MissingFile) {
    tw::LoadReferenceDatabase(program.Dir(), kKey, db, report);
    EXPECT_EQ(report.outcome, tw::LoadReport::Outcome::FileMissing);
    EXPECT_EQ(report.refStatus, "Database NOT loaded. Unable to find file.");
    EXPECT_EQ(report.fileStatus, "Status NOT OK");
    EXPECT_FALSE(report.statusOk);
    EXPECT_EQ(report.details, (Lines{"Database NOT loaded.", std::string(26, '-'),
                                     "The Database REFERENCE.DAT does not exist",
                                     "in program directory."}));
}

TEST_F(LoadFromFile, LoadsAndRemovesTheDecipheredCopy) {
    const std::string plain = "[Files]\r\na.exe=A\r\nb.exe=B\r\n[Registry]\r\n{x}=X\r\n";
    WriteDatabase(plain, kKey);
    const std::string enciphered = twtest::ReadFile(program.Path("Reference.dat"));
    // A database loads with or without its signature; the pages tell which.
    struct Case {
        const char* name;
        std::string signature;  // beside it; empty: none
        bool signedByKnownKey;
    } cases[] = {
        {"signed", twtest::SignatureOf(enciphered), true},
        {"no signature beside it", "", false},
        {"signed by a key the program does not know", twtest::SignatureOf(enciphered, twtest::kUnknownKey), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signature.empty()) std::remove(program.Path("Reference.dat.sig").c_str());
        else twtest::WriteFile(program.Path("Reference.dat.sig"), c.signature);
        db = tw::ReferenceDatabase();
        report = tw::LoadReport();
        tw::LoadReferenceDatabase(program.Dir(), kKey, db, report);

        EXPECT_EQ(report.outcome, tw::LoadReport::Outcome::Loaded);
        EXPECT_EQ(report.signedByKnownKey, c.signedByKnownKey);
        EXPECT_EQ(report.refStatus, "Startup complete.");
        EXPECT_EQ(report.fileStatus, c.signedByKnownKey ? "Remember to update regularly."
                                                        : "The database is not signed by a known key.");
        EXPECT_EQ(report.statusOk, c.signedByKnownKey);
        ASSERT_EQ(report.details.size(), 14u);
        EXPECT_EQ(report.details[0].rfind("Database loaded at: ", 0), 0u);
        EXPECT_EQ(report.details[1], std::string(47, '-'));
        const Lines rest(report.details.begin() + 2, report.details.end());
        EXPECT_EQ(rest, (Lines{"", "File location: " + program.Dir() + "Reference.dat",
                               c.signedByKnownKey ? "Signature: signed by a known key"
                                                  : "Signature: not signed by a known key",
                               "Version: none", "", "Total spyware signatures: 2", "Total process signatures: 2",
                               "Total registry signatures: 1", "Total cookie signatures: 0",
                               "Total signatures: 5", "",
                               "Total size: " + std::to_string(plain.size()) + " bytes"}));
        EXPECT_EQ(Strings(db.FileTable.Keys), (Lines{"A.EXE", "B.EXE"}));
        EXPECT_EQ(TempFiles(), 0u);
    }
}

// The version and the release date come from the database's own bytes;
// the reminder turns into the age once it is past 14 days, but never hides
// that the file is not signed.
TEST_F(LoadFromFile, TheVersionAndItsAgeAreShown) {
    const double dec20 = tw::EncodeDateTime({2026, 12, 20, 10, 0, 0, 0});
    const std::string remember = "Remember to update regularly.";
    const std::string released = "Released: " + tw::ReleaseDateText({2026, 12, 20});
    struct Case {
        const char* name;
        std::string version;  // the [Version] section
        bool isSigned;
        int daysLater;        // today, after 2026-12-20
        std::string fileStatus;
        bool statusOk, statusWarning;
        Lines versionLines;   // in Details, after the signature's line
    } cases[] = {
        {"released today", "[Version]\r\nNumber=12\r\nReleased=2026-12-20\r\n", true, 0, remember, true, false,
         {"Version: 12", released + " (0 days ago)"}},
        {"14 days old", "[Version]\r\nNumber=12\r\nReleased=2026-12-20\r\n", true, 14, remember, true, false,
         {"Version: 12", released + " (14 days ago)"}},
        {"15 days old", "[Version]\r\nNumber=12\r\nReleased=2026-12-20\r\n", true, 15,
         "The database is 15 days old. Please update.", true, true,
         {"Version: 12", released + " (15 days ago)"}},
        {"old and not signed", "[Version]\r\nNumber=12\r\nReleased=2026-12-20\r\n", false, 30,
         "The database is not signed by a known key.", false, false,
         {"Version: 12", released + " (30 days ago)"}},
        {"no version", "", true, 400, remember, true, false, {"Version: none"}},
        {"a version that cannot be read", "[Version]\r\nNumber=12\r\n", true, 400, remember, true, false,
         {"Version: cannot be read: [Version] has no Released="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDatabase(c.version + "[Files]\r\na.exe=A\r\n", kKey);
        if (c.isSigned)
            twtest::WriteFile(program.Path("Reference.dat.sig"),
                              twtest::SignatureOf(twtest::ReadFile(program.Path("Reference.dat"))));
        else
            std::remove(program.Path("Reference.dat.sig").c_str());
        db = tw::ReferenceDatabase();
        report = tw::LoadReport();
        tw::LoadReferenceDatabase(program.Dir(), kKey, db, report, {}, dec20 + c.daysLater);
        EXPECT_EQ(report.fileStatus, c.fileStatus);
        EXPECT_EQ(report.statusOk, c.statusOk);
        EXPECT_EQ(report.statusWarning, c.statusWarning);
        EXPECT_EQ(report.version.Rank(), c.versionLines.size() == 2 ? 12u : 0u);
        ASSERT_GE(report.details.size(), 6u + c.versionLines.size());
        EXPECT_EQ(Lines(report.details.begin() + 5, report.details.begin() + 5 + c.versionLines.size()),
                  c.versionLines);
        EXPECT_EQ(report.details[5 + c.versionLines.size()], "");
    }
}

// The temporary file is still reserved, but the plain text never lands in
// it: looked at from the middle of the load, it is there and empty.
TEST_F(LoadFromFile, TheDecipheredTextNeverReachesTheDisk) {
    WriteDatabase("[Files]\r\na.exe=A\r\n", kKey);
    std::vector<uintmax_t> sizes;
    tw::LoadReferenceDatabase(program.Dir(), kKey, db, report, [&] {
        for (const auto& entry : twtest::fs::directory_iterator(temp.FsPath()))
            sizes.push_back(twtest::fs::file_size(entry.path()));
    });
    EXPECT_EQ(sizes, (std::vector<uintmax_t>{0}));
    EXPECT_EQ(db.FileTable.Count(), 1u);
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(LoadFromFile, OtherKeyLoadsNothingWithoutComplaint) {
    WriteDatabase("[Files]\r\na.exe=A\r\n", {1, 2, 3});
    tw::LoadReferenceDatabase(program.Dir(), kKey, db, report);
    EXPECT_EQ(report.refStatus, "Startup complete.");
    EXPECT_EQ(report.details[7], "Total spyware signatures: 0");
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(LoadFromFile, NoTemporaryFileTravelsUp) {
    WriteDatabase("[Files]\r\na.exe=A\r\n", kKey);
    twtest::SetEnv(twtest::TempVariable(), temp.Path("no such folder"));
    try {
        tw::LoadReferenceDatabase(program.Dir(), kKey, db, report);
        ADD_FAILURE() << "the load must fail";
    } catch (const tw::Failure& e) {
        EXPECT_EQ(std::string(e.what()).rfind("GetTempFileName API failed.", 0), 0u) << e.what();
    }
    EXPECT_TRUE(report.details.empty());
    EXPECT_EQ(db.FileTable.Count(), 0u);
}

}  // namespace
