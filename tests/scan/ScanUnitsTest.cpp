// The scan's small units on the real file system and registry under Wine:
// the folder walker, the version reader, the registry walk and the names
// of the registry roots.
#include "engine/RecurseDir.h"
#include "engine/RegistryWalk.h"
#include "engine/VersionInfo.h"
#include "win/ProgramDir.h"
#include "win/RegistryRoots.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace twtest {
namespace {

// ---- the folder walker

struct WalkLog {
    // Paths in the order the walker tells them, not sorted; a test that compares the whole list
    // sorts it first.
    std::vector<std::string> files;
    // A count rather than a flag, so that an end told twice shows as well as one not told.
    int ends = 0;
};

// Runs the walker with handlers that record into a log. It replaces OnFileFound and OnEnd but
// leaves OnDirFound, Stopped and the settings as the test made them. The handlers hold references
// to the local log, so the same walker must get new handlers before it is walked again.
WalkLog Walk(tw::TRecurseDir& walker) {
    WalkLog log;
    walker.OnFileFound = [&](const std::string& path) { log.files.push_back(path); };
    walker.OnEnd = [&] { ++log.ends; };
    walker.Walk();
    return log;
}

// A tree of five files: a.txt and hidden.sys at the top, b.txt in Hidden, c.txt in Hidden\Deeper
// and d.txt in ReadOnly. The counts in the tests come from this split, so a file added here
// changes them too.
class RecurseDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parents come before children, because CreateDirectoryA makes just the last folder of a
        // path.
        CreateDirectoryA(dir.Path("Hidden").c_str(), nullptr);
        CreateDirectoryA(dir.Path("Hidden\\Deeper").c_str(), nullptr);
        CreateDirectoryA(dir.Path("ReadOnly").c_str(), nullptr);
        WriteFile(dir.Path("a.txt"), "a");
        WriteFile(dir.Path("Hidden\\b.txt"), "b");
        WriteFile(dir.Path("Hidden\\Deeper\\c.txt"), "c");
        WriteFile(dir.Path("ReadOnly\\d.txt"), "d");
        WriteFile(dir.Path("hidden.sys"), "e");
        // Attributes are set once the contents are in place. They show that hidden, read-only and
        // system entries are walked like ordinary ones.
        SetFileAttributesA(dir.Path("Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
        SetFileAttributesA(dir.Path("ReadOnly").c_str(), FILE_ATTRIBUTE_READONLY);
        SetFileAttributesA(dir.Path("hidden.sys").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
    // Runs before the members are destroyed, so the links are gone and the attributes are plain
    // again by the time the temporary folder is removed.
    void TearDown() override {
        for (const std::string& link : links) RemoveUnixSymlink(link);
        for (const char* name : {"ReadOnly", "Hidden", "hidden.sys"})
            SetFileAttributesA(dir.Path(name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    bool Link(const std::string& link, const std::string& target) {
        // Noted before the link is made, so TearDown also tries to remove one whose making failed
        // halfway.
        links.push_back(link);
        return MakeUnixSymlink(link, target);
    }
    std::vector<std::string> links;
    std::vector<std::string> AllFiles() const {
        std::vector<std::string> files = {dir.Path("a.txt"), dir.Path("Hidden\\b.txt"),
                                          dir.Path("Hidden\\Deeper\\c.txt"), dir.Path("ReadOnly\\d.txt"),
                                          dir.Path("hidden.sys")};
        // Sorted because the file system decides the listing order; tests sort the walker's log in
        // the same way before comparing.
        std::sort(files.begin(), files.end());
        return files;
    }
    TempDir dir;
};

TEST_F(RecurseDirTest, EveryFileOnceAndNoFolders) {
    // The same folder with and without its closing backslash. Both must give identical paths, so
    // the walker has to supply the separator where it is absent and must not double it where it is
    // present.
    for (const std::string& top : {dir.Dir(), dir.Dir().substr(0, dir.Dir().size() - 1)}) {
        tw::TRecurseDir walker;
        walker.Directory = top;
        WalkLog log = Walk(walker);
        std::sort(log.files.begin(), log.files.end());
        EXPECT_EQ(log.files, AllFiles()) << "from " << top;
        EXPECT_EQ(log.ends, 1);
    }
}

TEST_F(RecurseDirTest, DepthFirstInListingOrder) {
    tw::TRecurseDir walker;
    walker.Directory = dir.Dir();
    std::vector<std::string> folders;
    // Walk leaves this handler alone, so it can be set beforehand.
    walker.OnDirFound = [&](const std::string& folder) { folders.push_back(folder); };
    const WalkLog log = Walk(walker);
    // A subfolder is walked whole as soon as the walk meets it: the files
    // below Hidden come one after another.
    const std::string hidden = dir.Path("Hidden\\");
    const auto below = [&](const std::string& f) { return f.compare(0, hidden.size(), hidden) == 0; };
    const auto first = std::find_if(log.files.begin(), log.files.end(), below);
    ASSERT_NE(first, log.files.end());
    // These two entries must be b.txt and c.txt, in either order. With the count of two on the
    // next line, this proves that no file from elsewhere came between them.
    EXPECT_TRUE(std::all_of(first, first + 2, below));
    EXPECT_EQ(std::count_if(log.files.begin(), log.files.end(), below), 2);
    // The top folder, Hidden, Hidden\Deeper and ReadOnly: the folder the walk starts from is told
    // too, and it comes first.
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[0], dir.Dir());
}

TEST_F(RecurseDirTest, Cases) {
    struct Case {
        const char* name;
        std::string directory;
        bool recurse;
        bool stoppedBefore;
        size_t files;
        // Aliases and walked folders default to empty, so rows that don't need them leave them
        // out, and the loop then adds nothing to the walker's lists.
        std::string alias = {};
        std::string walked = {};
    };
    // Expected counts follow from the fixture's tree. Without subfolders, a.txt and hidden.sys
    // remain, which makes 2. With Hidden left out, its two files go from the five, which makes 3.
    // With Hidden as the start, b.txt and c.txt make 2, even if Hidden is also listed as an alias
    // or as walked: those lists bar entering a subfolder, not starting at one.
    const Case cases[] = {
        {"no subfolders", dir.Dir(), false, false, 2},
        {"a folder that cannot be listed", dir.Path("missing"), true, false, 0},
        {"no folder at all", "", true, false, 0},
        {"stopped before it began", dir.Dir(), true, true, 0},
        // Another name for a folder the walk reaches by its own, as a
        // 32-bit program's System32 is on 64-bit Windows.
        {"an alias below is not entered, in any letter case", dir.Dir(), true, false, 3, dir.Path("HIDDEN")},
        {"an alias chosen as the folder to walk is walked", dir.Path("Hidden"), true, false, 2, dir.Path("Hidden")},
        // Program Files, walked before its drive.
        {"a folder walked already is not entered again, in any letter case", dir.Dir(), true, false, 3, {},
         dir.Path("hidden")},
        {"a folder walked already and chosen again is walked", dir.Path("Hidden"), true, false, 2, {},
         dir.Path("Hidden")},
    };
    for (const Case& c : cases) {
        tw::TRecurseDir walker;
        walker.Directory = c.directory;
        walker.RecurseSubDirs = c.recurse;
        if (!c.alias.empty()) walker.Aliases.push_back(c.alias);
        if (!c.walked.empty()) walker.Walked.push_back(c.walked);
        walker.Stopped = [&c] { return c.stoppedBefore; };
        const WalkLog log = Walk(walker);
        EXPECT_EQ(log.files.size(), c.files) << c.name;
        EXPECT_EQ(log.ends, 1) << c.name << ": the end is told, also when nothing was walked";
    }
}

TEST_F(RecurseDirTest, StoppedInTheMiddleUnwinds) {
    tw::TRecurseDir walker;
    walker.Directory = dir.Dir();
    WalkLog log;
    bool stopped = false;
    walker.Stopped = [&] { return stopped; };
    // Set by hand instead of through Walk, whose own handler would replace this one and so never
    // raise the flag. The top folder alone holds two files, so the expected single file means that
    // the walker asks Stopped again after each file, not just between folders.
    walker.OnFileFound = [&](const std::string& path) {
        log.files.push_back(path);
        stopped = true;
    };
    walker.OnEnd = [&] { ++log.ends; };
    walker.Walk();
    EXPECT_EQ(log.files.size(), 1u);
    EXPECT_EQ(log.ends, 1);
}

TEST_F(RecurseDirTest, NeverFollowsALinkedFolder) {
    // A loop back to the top, and a second way into a folder below it.
    ASSERT_TRUE(Link(dir.Path("Hidden\\Deeper\\loop"), dir.Dir())) << "no symbolic link under Wine";
    // Followed, this one would tell d.txt a second time under another path, and the list would no
    // longer equal the five files.
    ASSERT_TRUE(Link(dir.Path("again"), dir.Path("ReadOnly")));
    tw::TRecurseDir walker;
    walker.Directory = dir.Dir();
    WalkLog log = Walk(walker);
    std::sort(log.files.begin(), log.files.end());
    EXPECT_EQ(log.files, AllFiles()) << "each file once, and the walk ends";
    EXPECT_EQ(log.ends, 1);
}

// ---- the version reader

std::string Fixture(const char* name) { return tw::ProgramDirectoryOfExe() + name; }

TEST(VersionInfo, CompanyNameOfTheFirstTranslation) {
    struct Case { const char* file; const char* company; bool reported; };
    // An empty company stands both for a file without a version resource and for one that does not
    // exist. The two differ in the last column: the first is reported, the second is not.
    const Case cases[] = {
        {"TestPest.exe", "", true},  // no version resource
        {"PlatformMakerPest.exe", "Microsoft Corporation", false},
        // Its second string table names the platform maker; only the first
        // translation counts.
        {"OtherMakerPest.exe", "Tarnwick Test Makers", true},
        {"Missing.exe", "", false},  // no attributes: treated as a system file
    };
    for (const Case& c : cases) {
        tw::TVersionInfo version;
        version.SetFileName(Fixture(c.file));
        EXPECT_EQ(version.StringValue("CompanyName"), c.company) << c.file;
        // A value the resource lacks reads as an empty string, the same as when there is no
        // resource at all.
        EXPECT_EQ(version.StringValue("NoSuchValue"), "") << c.file;
        EXPECT_EQ(tw::IsReportableFile(Fixture(c.file)), c.reported) << c.file;
    }
}

TEST(VersionInfo, SystemFilesAreNotReported) {
    TempDir dir;
    const std::string copy = dir.Path("TestPest.exe");
    // The copy keeps the content equal before and after the attribute changes, so the attribute
    // alone turns the answer from true to false.
    ASSERT_TRUE(CopyFileA(Fixture("TestPest.exe").c_str(), copy.c_str(), FALSE));
    EXPECT_TRUE(tw::IsReportableFile(copy));
    SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_SYSTEM);
    EXPECT_FALSE(tw::IsReportableFile(copy));
    SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The system's reader's answers for a file: the strings a version tab
// shows, under the first translation, as VerQueryValueA gives them.
std::string SystemAnswer(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    // A size of 0 means no version information. The buffer is then empty, translation stays empty
    // and the answer becomes "||||".
    std::vector<unsigned char> data(size);
    std::string translation;
    void* value = nullptr;
    UINT length = 0;
    // The first translation is a language and a code page, two WORDs, hence at least 4 bytes;
    // further pairs are left unread.
    if (size && GetFileVersionInfoA(path.c_str(), 0, size, data.data()) &&
        VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) && value && length >= 4) {
        WORD pair[2];
        std::memcpy(pair, value, sizeof pair);
        // Eight hexadecimal digits and the closing zero: 0x0409 and 0x04B0 give "040904B0", the
        // name of the string table.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%04X%04X", pair[0], pair[1]);
        translation = hex;
    }
    std::string answer;
    for (const char* name : {"CompanyName", "FileDescription", "ProductName", "FileVersion"}) {
        const std::string query = "\\StringFileInfo\\" + translation + "\\" + name;
        // The test for an empty translation comes first, so the buffer is not queried when nothing
        // was read into it.
        if (!translation.empty() && VerQueryValueA(data.data(), query.c_str(), &value, &length) && value && length)
            answer += static_cast<const char*>(value);
        // Added even without a value, so each value keeps its place: a product name X alone gives
        // "||X|".
        answer += "|";
    }
    return answer;
}

// Must ask for the same names in the same order and with the same separators as SystemAnswer,
// because the two results are compared as whole strings.
std::string OwnAnswer(const std::string& path) {
    tw::TVersionInfo version;
    version.SetFileName(path);
    std::string answer;
    for (const char* name : {"CompanyName", "FileDescription", "ProductName", "FileVersion"})
        answer += version.StringValue(name) + "|";
    return answer;
}

TEST(VersionInfo, SameAnswersAsTheSystemsReader) {
    // The fixtures and the system's own programs and libraries, whose
    // resources come from another resource compiler than ours.
    std::vector<std::string> files = {Fixture("TestPest.exe"), Fixture("PlatformMakerPest.exe"),
                                      Fixture("OtherMakerPest.exe"), Fixture("Missing.exe")};
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    for (const char* pattern : {"\\*.dll", "\\*.exe"}) {
        WIN32_FIND_DATAA entry;
        HANDLE find = FindFirstFileA((std::string(system) + pattern).c_str(), &entry);
        // A pattern without matches is passed over; the count at the end of the test fails if too
        // few files with company names were seen.
        if (find == INVALID_HANDLE_VALUE) continue;
        // FindFirstFileA has already filled in the first entry, so it is stored before the next is
        // asked for. The limit of 400 includes the four fixtures. If the libraries use it up, the
        // second pattern still adds its first program.
        do files.push_back(std::string(system) + "\\" + entry.cFileName);
        while (files.size() < 400 && FindNextFileA(find, &entry));
        FindClose(find);
    }
    int named = 0;
    for (const std::string& f : files) {
        const std::string expected = SystemAnswer(f);
        EXPECT_EQ(OwnAnswer(f), expected) << f;
        // The answer begins with the separator exactly when the company name is empty. It holds
        // four separators at least, so its first character exists.
        named += expected[0] != '|';
    }
    EXPECT_GT(named, 20) << "the comparison saw company names, not only files without one";
}

// ---- the registry walk

class RegistryWalkTest : public ::testing::Test {
protected:
    RegistryWalkTest() : key(HKEY_CURRENT_USER, "Software\\Tarnwick Registry Walk Test") {}
    void SetUp() override {
        // Three paths make five keys: A, A1, A1a, A2 and B. With the test key itself the walk
        // visits six.
        for (const char* path : {"A\\A1\\A1a", "A\\A2", "B"}) ASSERT_TRUE(key.Add(path));
    }
    struct Log {
        std::vector<std::string> keys;
        int pumps = 0;
    };
    // A negative stopAfter lets the walk run to its end; otherwise Stopped turns true once that
    // many names are logged.
    Log Walk(const std::string& path, int stopAfter = -1) {
        Log log;
        tw::TRegistryWalk walk;
        walk.Stopped = [&] { return stopAfter >= 0 && static_cast<int>(log.keys.size()) >= stopAfter; };
        walk.ProcessMessages = [&] { ++log.pumps; };
        walk.OnKey = [&](HKEY root, const std::string& parent, const std::string& name) {
            EXPECT_EQ(root, HKEY_CURRENT_USER);
            // Cuts the test key's own path off the parent, so the expected lists stay short: A1 is
            // logged as "\A|A1" and A as "|A". The minimum keeps substr from throwing if a parent
            // were shorter than that path.
            log.keys.push_back(parent.substr(std::min(parent.size(), key.Path().size())) + "|" + name);
        };
        walk.Walk(HKEY_CURRENT_USER, path);
        return log;
    }
    TestKey key;
};

TEST_F(RegistryWalkTest, EachLevelBeforeItsSubtrees) {
    const Log log = Walk(key.Path());
    // Both names of the top level come before anything below A, and A1 and A2 come before A1a.
    EXPECT_EQ(log.keys, (std::vector<std::string>{"|A", "|B", "\\A|A1", "\\A|A2", "\\A\\A1|A1a"}));
    EXPECT_EQ(log.pumps, 2 * 6) << "at the start and end of each of the six keys' walks";
}

TEST_F(RegistryWalkTest, StopUnwinds) {
    // Stopped after the first name: the rest of its level and every
    // descent are skipped.
    EXPECT_EQ(Walk(key.Path(), 1).keys, (std::vector<std::string>{"|A"}));
    // A and B complete their level, then the descent into A gives A1 and the stop takes effect: A2
    // is not told and A1 is not entered.
    EXPECT_EQ(Walk(key.Path(), 3).keys, (std::vector<std::string>{"|A", "|B", "\\A|A1"}));
}

// None of these paths gives a name, so the pump count tells how far each got: 0 when the path is
// turned down before the walk begins, 1 when it ends after its start, 2 when the key is walked to
// its end.
TEST_F(RegistryWalkTest, PathsThatGiveNothing) {
    struct Case { const char* name; std::string path; int pumps; };
    const Case cases[] = {
        {"an empty key name", key.Path() + "\\\\A", 0},
        {"a missing key", key.Path() + "\\Missing", 1},
        {"a key without subkeys", key.Path() + "\\B", 2},
    };
    for (const Case& c : cases) {
        const Log log = Walk(c.path);
        EXPECT_TRUE(log.keys.empty()) << c.name;
        EXPECT_EQ(log.pumps, c.pumps) << c.name;
    }
}

TEST(RegistryRoots, NamesBothWays) {
    EXPECT_EQ(tw::RootKeyName(HKEY_CLASSES_ROOT), "HKEY_CLASSES_ROOT");
    EXPECT_EQ(tw::RootKeyName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
    EXPECT_EQ(tw::RootKeyName(HKEY_LOCAL_MACHINE), "HKEY_LOCAL_MACHINE");
    // A root outside the three known ones has no name. Turned back, the empty name gives
    // HKEY_CLASSES_ROOT, so the two functions are each other's inverse for those three roots only.
    EXPECT_EQ(tw::RootKeyName(HKEY_USERS), "");
    struct Case { const char* name; HKEY root; };
    // Names must match exactly. Other letter case, a trailing blank, an empty name and HKEY_USERS
    // all fall back to HKEY_CLASSES_ROOT.
    const Case cases[] = {
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},  {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},  {"", HKEY_CLASSES_ROOT},
        {"hkey_current_user", HKEY_CLASSES_ROOT},  {"HKEY_LOCAL_MACHINE ", HKEY_CLASSES_ROOT},
        {"HKEY_USERS", HKEY_CLASSES_ROOT},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::RootKeyFromName(c.name), c.root) << "\"" << c.name << "\"";
}

}  // namespace
}  // namespace twtest
