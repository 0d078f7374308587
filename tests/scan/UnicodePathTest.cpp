// Names outside the system's code page and paths past the old limit, on
// the real file system under Wine (whose Linux UTF-8 names are Unicode
// names to a Windows program): the walk reaches them, the database's names
// are compared in the code page, the quarantine holds and restores them to
// the same place, and the saved report keeps them.
#include "engine/ScanEngine.h"
#include "engine/ScanReport.h"
#include "quarantine/QuarantineStore.h"
#include "quarantine/Repair.h"
#include "refdb/Lookup.h"
#include "settings/Statistics.h"
#include "sys/TextForms.h"
#include "win/PathForms.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <windows.h>

namespace twtest {
namespace {

std::string U8(const std::wstring& wide) { return tw::PathOfWide(wide.c_str(), static_cast<int>(wide.size())); }

std::wstring Long(const std::string& path) { return L"\\\\?\\" + tw::WideOfUtf8(path); }

// Makes every folder of path below base (base exists), whatever the length.
void MakeFolders(const std::string& base, const std::string& relative) {
    std::string path = base;
    for (size_t start = 0; start < relative.size();) {
        size_t end = relative.find('\\', start);
        if (end == std::string::npos) end = relative.size();
        path += "\\" + relative.substr(start, end - start);
        ASSERT_TRUE(CreateDirectoryW(Long(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
            << path;
        start = end + 1;
    }
}

void Plant(const std::string& from, const std::string& to) {
    ASSERT_TRUE(CopyFileW(Long(from).c_str(), Long(to).c_str(), FALSE)) << to;
}

bool Exists(const std::string& path) { return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Removes the tree below path (a \\?\ path) and path: the temporary
// folder's own removal does not reach past the old limit.
void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path + L"\\" + name);
            else
                DeleteFileW((path + L"\\" + name).c_str());
        } while (FindNextFileW(listing, &entry));
        FindClose(listing);
    }
    RemoveDirectoryW(path.c_str());
}

// A folder path of about 300 characters below the root: nested folders
// of 40 characters each.
std::string LongRelative() {
    std::string relative;
    for (int i = 0; i < 7; ++i) relative += (i ? "\\" : "") + std::string(40, static_cast<char>('a' + i));
    return relative;
}

bool InCodePage(const std::wstring& text) {
    bool lost = false;
    tw::AnsiOfWide(text, lost);
    return !lost;
}

struct Quiet : tw::TScanEngineHost {};

class UnicodePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir.Path("bytes"), "pest bytes");
        md5 = tw::FileMd5(dir.Path("bytes"));
        root = dir.Path("Scanned");
        CreateDirectoryA(root.c_str(), nullptr);
    }
    void TearDown() override { RemoveTree(Long(root)); }

    void UseDatabase(const std::string& ansiName) {
        tw::FillTables("[Files]\r\n" + ansiName + "=Test pest\r\n[Checksums]\r\n" + ansiName + "=" + md5 + "\r\n", db);
    }

    std::vector<tw::TFinding> Scan(const std::vector<std::string>& folders) {
        const tw::TRecognizer recognizer(db, nullptr);
        Quiet host;
        tw::TScanEngine engine(recognizer, dir.Dir(), host);
        engine.Begin();
        engine.ScanFolders(folders);
        engine.End();
        counters = engine.Counters();
        return engine.Findings();
    }

    TempDir dir;
    tw::ReferenceDatabase db;
    std::string md5, root;
    tw::TScanCounters counters;
};

const struct {
    const char* name;
    std::wstring folder;  // below the scanned folder; empty: the long path
} kPlaces[] = {
    {"Cyrillic folder", L"\u041f\u0430\u043f\u043a\u0430"},
    {"CJK folder", L"\u6587\u4ef6\u5939"},
    {"300-character path", L""},
    {"Cyrillic below CJK", L"\u6587\u4ef6\u5939\\\u041f\u0430\u043f\u043a\u0430"},
};

std::string FolderOf(const std::wstring& folder) { return folder.empty() ? LongRelative() : U8(folder); }

// A listing's name as a path of the program's: ASCII copied as it is,
// anything else converted, into a string that held a longer name before.
TEST(AssignPathOfWide, AsTheConversionGives) {
    struct Case { const char* name; std::wstring wide; };
    const Case cases[] = {
        {"empty", L""},
        {"ASCII", L"Setup.EXE"},
        {"the last ASCII character", L"a\x7F"},
        {"the first that is not", L"a\x80"},
        {"a Latin letter outside ASCII at the end", L"caf\xE9"},
        {"Cyrillic first", L"\x041F\x0430\x043F\x043A\x0430.txt"},
        {"a character beyond the first plane", L"x\xD83D\xDE00.dat"},
    };
    for (const Case& c : cases) {
        std::string out = "a much longer name that was there before.txt";
        tw::AssignPathOfWide(out, c.wide.c_str());
        EXPECT_EQ(out, U8(c.wide)) << c.name;
    }
}

// Each place planted alone: the walk reaches it, the pest is found under
// its full Unicode path, held, and restored to the same place.
TEST_F(UnicodePathTest, PestsInUnicodeAndLongPlacesAreFoundHeldAndRestored) {
    UseDatabase("TestPest.exe");
    for (const auto& c : kPlaces) {
        const std::string relative = FolderOf(c.folder);
        MakeFolders(root, relative);
        const std::string pest = root + "\\" + relative + "\\TestPest.exe";
        Plant(dir.Path("bytes"), pest);
        if (c.folder.empty()) {
            EXPECT_GT(pest.size(), 300u);
        }

        const std::vector<tw::TFinding> found = Scan({root});
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].path, pest) << c.name;
        EXPECT_EQ(found[0].checksum, md5) << c.name;

        tw::TQuarantineStore store(dir.Dir());
        tw::TStatistics stats;
        const tw::TRepairResult repaired =
            tw::RepairFindings(store, stats, found, true, [](const std::string&) { return false; });
        ASSERT_EQ(repaired.files.size(), 1u) << c.name;
        EXPECT_EQ(repaired.fates[0], tw::TFate::Quarantined) << c.name;
        EXPECT_FALSE(Exists(pest)) << c.name;
        const std::vector<tw::TQuarantineEntry> held = store.Entries();
        ASSERT_EQ(held.size(), 1u) << c.name;
        EXPECT_EQ(held[0].Original, "TestPest.exe") << c.name;
        EXPECT_EQ(held[0].Folder, root + "\\" + relative) << c.name;
        EXPECT_EQ(store.Restore(held[0]), tw::TQuarantineStore::RestoreResult::Restored) << c.name;
        EXPECT_TRUE(Exists(pest)) << c.name;
        EXPECT_EQ(tw::FileMd5(pest), md5) << c.name;
        EXPECT_TRUE(store.Entries().empty()) << c.name;
        ASSERT_TRUE(DeleteFileW(Long(pest).c_str()));
    }
}

// A pest whose own name is outside the code page is held under that name
// and comes back under it: the index keeps names as UTF-8 and says so. A
// name of 120 CJK characters is 360 bytes there, longer than a line of an
// ordinary INI file.
TEST_F(UnicodePathTest, AHeldUnicodeNameComesBackUnderItsName) {
    const std::wstring names[] = {L"\u0412\u0438\u0440\u0443\u0441.exe", std::wstring(120, L'\u6587') + L".exe"};
    for (const std::wstring& name : names) {
        if (InCodePage(name)) GTEST_SKIP() << "the code page writes these names";
        tw::TQuarantineStore store(dir.Dir());
        const std::string pest = root + "\\" + U8(name);
        Plant(dir.Path("bytes"), pest);
        std::vector<tw::TQuarantineStore::TFilePut> puts{{pest, md5, {}, {}}};
        store.PutFiles(puts, true);
        ASSERT_EQ(puts[0].result, tw::TQuarantineStore::PutResult::Moved) << U8(name);
        EXPECT_NE(ReadFile(store.IndexPath()).find("[Format]\r\nNames=UTF-8"), std::string::npos);
        const std::vector<tw::TQuarantineEntry> held = store.Entries();
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].Original, U8(name));
        EXPECT_TRUE(Exists(store.FilePath(held[0].Name)));
        EXPECT_EQ(store.Restore(held[0]), tw::TQuarantineStore::RestoreResult::Restored);
        EXPECT_EQ(tw::FileMd5(pest), md5);
        EXPECT_TRUE(store.Entries().empty());
    }
}

// An index written in the code page by an older build reads as the same
// names.
TEST_F(UnicodePathTest, AnIndexWithoutTheMarkIsReadInTheCodePage) {
    const std::wstring name = L"Caf\u00e9.exe";
    if (!InCodePage(name)) GTEST_SKIP() << "the code page has no e acute";
    bool lost = false;
    const std::string ansi = tw::AnsiOfWide(name, lost);
    tw::TQuarantineStore store(dir.Dir());
    WriteFile(store.IndexPath(), "[Files]\r\n" + ansi + "=" + root + "\r\n");
    const std::vector<tw::TQuarantineEntry> held = store.Entries();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].Name, U8(name));
    EXPECT_EQ(held[0].Original, U8(name));
    EXPECT_EQ(held[0].Folder, root);
}

// The database's names are text in the code page. A name with a
// character the code page lacks matches nothing, not even through a
// look-alike letter, and stops nothing: the walk counts it and goes on.
TEST_F(UnicodePathTest, NamesAreComparedInTheCodePage) {
    // "TestPest.exe" with a Cyrillic small ie for the "e": no best fit.
    const std::wstring lookAlike = L"T\u0435stPest.exe";
    const std::wstring noForm = L"\u6587.exe";
    if (InCodePage(lookAlike) || InCodePage(noForm)) GTEST_SKIP() << "the code page writes these names";
    UseDatabase("TestPest.exe");
    Plant(dir.Path("bytes"), root + "\\" + U8(noForm));
    Plant(dir.Path("bytes"), root + "\\" + U8(lookAlike));
    Plant(dir.Path("bytes"), root + "\\TestPest.exe");
    EXPECT_FALSE(tw::DatabaseFormOfName(U8(noForm)));
    EXPECT_FALSE(tw::DatabaseFormOfName(U8(lookAlike)));
    const std::vector<tw::TFinding> found = Scan({root});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, root + "\\TestPest.exe");
    EXPECT_EQ(counters.ObjectsScanned, 3);
}

// A name the code page does write matches the database's entry for it.
TEST_F(UnicodePathTest, ANameInTheCodePageMatchesItsEntry) {
    const std::wstring name = L"Caf\u00e9Pest.exe";
    if (!InCodePage(name)) GTEST_SKIP() << "the code page has no e acute";
    bool lost = false;
    UseDatabase(tw::AnsiOfWide(name, lost));
    Plant(dir.Path("bytes"), root + "\\" + U8(name));
    const std::vector<tw::TFinding> found = Scan({root});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, root + "\\" + U8(name));
}

// The Windows folder of any length: a pest below it is found, held and
// restored (the old 255-character buffer gave an empty folder and a walk
// of nothing), and the Windows folder is as the system says it.
TEST_F(UnicodePathTest, APestUnderAWindowsFolderOfAnyLengthIsFoundAndRepaired) {
    UseDatabase("TestPest.exe");
    MakeFolders(root, LongRelative());
    const std::string windows = root + "\\" + LongRelative();
    ASSERT_GE(windows.size(), 300u);
    MakeFolders(windows, "System32");
    Plant(dir.Path("bytes"), windows + "\\System32\\TestPest.exe");
    const std::vector<tw::TFinding> found = Scan({windows});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, windows + "\\System32\\TestPest.exe");
    // Repaired, held, and back to the same place.
    tw::TQuarantineStore store(dir.Dir());
    tw::TStatistics stats;
    const tw::TRepairResult repaired =
        tw::RepairFindings(store, stats, found, true, [](const std::string&) { return false; });
    ASSERT_EQ(repaired.fates.size(), 1u);
    EXPECT_EQ(repaired.fates[0], tw::TFate::Quarantined);
    EXPECT_FALSE(Exists(found[0].path));
    const std::vector<tw::TQuarantineEntry> held = store.Entries();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(store.Restore(held[0]), tw::TQuarantineStore::RestoreResult::Restored);
    EXPECT_EQ(tw::FileMd5(found[0].path), md5);

    wchar_t system[1024] = L"";
    const UINT n = GetWindowsDirectoryW(system, 1024);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(tw::GetWindowsDir(), U8(std::wstring(system, n)));
}

// Notepad reads the saved report on NT 4.0 and later as UTF-16 with its
// byte order mark, whatever the code page.
TEST_F(UnicodePathTest, TheSavedReportIsUtf16WithItsMark) {
    const std::wstring text = L"File | C:\\\u041f\u0430\u043f\u043a\u0430\\\u6587.exe | Test pest\r\n";
    tw::SaveScanReport(dir.Path("report.txt"), U8(text));
    const std::string bytes = ReadFile(dir.Path("report.txt"));
    ASSERT_EQ(bytes.size(), 2 + text.size() * 2);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), text.size()), text);
}

// Lists of paths sort by the letters, not by the bytes of their UTF-8
// form read in the code page (where the Cyrillic letters' second bytes
// fall among quotes and signs).
TEST(ComparePathText, SortsByTheLetters) {
    const struct {
        std::wstring a, b;
        int order;
    } cases[] = {
        {L"alpha.exe", L"\u0411\u0435\u0442\u0430.exe", CSTR_LESS_THAN},
        {L"\u0411\u0435\u0442\u0430.exe", L"\u042f\u0431\u043b\u043e\u043a\u043e.exe", CSTR_LESS_THAN},
        {L"\u042f.exe", L"\u0431.exe", CSTR_GREATER_THAN},
        {L"\u0416.exe", L"\u0436.EXE", CSTR_GREATER_THAN},
        {L"Same.exe", L"Same.exe", CSTR_EQUAL},
    };
    for (const auto& c : cases) EXPECT_EQ(tw::ComparePathText(U8(c.a), U8(c.b)), c.order) << U8(c.a) << " " << U8(c.b);
}

// A whole list is ordered at once by the system's sort keys; the order is
// the one the comparison of each pair gives, equal names in their first
// places, so a row added later by comparison lands where the first fill
// would have put it.
TEST(ComparePathText, AWholeListSortsAsItsPairsCompare) {
    const std::vector<std::wstring> names = {
        L"toolbar.dll", L"Toolbar.dll", L"co-op.exe", L"coop.exe", L"Same.exe", L"\u0436.exe", L"alpha.exe",
        L"Same.exe", L"\u0416.exe", L"user@ads[2].txt", L"user@ads[10].txt", L"\u00e9t\u00e9.exe", L"ete.exe",
        L"", L"Same.exe", L"\u6587.exe", L"zeta", L"Zeta", L"a b.exe", L"ab.exe"};
    std::vector<std::string> texts;
    for (const std::wstring& name : names) texts.push_back(U8(name));
    std::vector<size_t> expected(texts.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
        return tw::ComparePathText(texts[a], texts[b]) == CSTR_LESS_THAN;
    });
    EXPECT_EQ(tw::PathTextOrder(texts), expected);
}

}  // namespace
}  // namespace twtest
