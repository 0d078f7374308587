// File helpers against the real Win32 file system: the replace-in-one-step
// rewrite, read-only files, failure texts and the locale's number form.
#include "base/FileIo.h"

#include "base/Failure.h"
#include "base/Locale.h"
#include "ini/BigIniFile.h"
#include "refdb/Crypt.h"
#include "refdb/Lookup.h"
#include "sys/Handle.h"
#include "sys/OptionalEntry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using twtest::Entries;

// Drives the file helpers against a real temporary folder: rewriting a file through a replacement,
// recovering one that was cut short, the texts of failures, temporary names and the locale's
// forms. The replace tests check two things after each attempt, that the file holds the old or the
// new text whole and that it is the folder's only entry. Some tests change state of the whole
// process, the pretended system or the TMP variable, and set it back at the end.
TEST(FileIoWin, ReplaceKeepsAReadOnlyFileAndLeavesNoTemporaryFile) {
    twtest::TempDir dir;
    const std::string path = dir.Path("Quarantine.ini");
    twtest::WriteFile(path, "[Quarantine]\r\nold=c:\\\r\n");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);

    tw::TBigIniFile ini(path);
    ini.WriteString("Quarantine", "new", "c:\\x");
    EXPECT_FALSE(ini.UpdateFile());
    // Only the attribute is lifted. The entry written to ini above is still held there, so the
    // second UpdateFile needs no new WriteString.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(twtest::ReadFile(path), "[Quarantine]\r\nold=c:\\\r\n");
    EXPECT_EQ(Entries(dir), 1u);

    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(twtest::ReadFile(path), "[Quarantine]\r\nold=c:\\\r\nnew=c:\\x\r\n\r\n");
    EXPECT_EQ(Entries(dir), 1u);
}

// Whether the system lets a file that another program holds open be
// replaced differs between systems; either way the file is whole, old or new.
TEST(FileIoWin, ReplaceWhileAnotherProgramReadsTheOldFile) {
    twtest::TempDir dir;
    const std::string path = dir.Path("Tarnwick.ini");
    twtest::WriteFile(path, "old");
    // Sharing deletion as well is what gives the replace a chance while this handle is open.
    tw::UniqueHandle reader(CreateFileA(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    const bool replaced = tw::ReplaceFileContents(path, "new");
    // Closed before the folder is counted, since Windows keeps a deleted file until its last
    // handle is closed.
    reader.close();
    EXPECT_EQ(twtest::ReadFile(path), replaced ? "new" : "old");
    EXPECT_EQ(Entries(dir), 1u);
}

// Where MoveFileEx is missing (Windows 95 family) the replace is done by
// renames; both ways leave the new file whole under the name and nothing
// else, and keep a file that another program holds open.
TEST(FileIoWin, ReplaceWithAndWithoutMoveFileEx) {
    for (bool oldest : {false, true}) {
        // The pretence holds until it is set back, so each round sets it and the line after the
        // loop clears it for later tests.
        tw::PretendOldestSystem(oldest);
        twtest::TempDir dir;
        const std::string path = dir.Path("Tarnwick.ini");
        // The first call finds no file under the name and the second finds one, so both creating
        // and replacing are covered.
        EXPECT_TRUE(tw::ReplaceFileContents(path, "first")) << oldest;
        EXPECT_TRUE(tw::ReplaceFileContents(path, "second")) << oldest;
        EXPECT_EQ(twtest::ReadFile(path), "second") << oldest;
        EXPECT_EQ(Entries(dir), 1u) << oldest;

        // Without FILE_SHARE_DELETE the open file can be neither renamed nor replaced, so both
        // ways must fail and leave "second" in place.
        tw::UniqueHandle reader(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);
        EXPECT_FALSE(tw::ReplaceFileContents(path, "third")) << oldest;
        reader.close();
        EXPECT_EQ(twtest::ReadFile(path), "second") << oldest;
        EXPECT_EQ(Entries(dir), 1u) << oldest;
    }
    tw::PretendOldestSystem(false);
}

// What a kill between the renames leaves, and what the next start makes
// of it: the old file or the new one, whole, under the name.
TEST(FileIoWin, RecoverAReplaceCutShort) {
    // A null inPlace or oldCopy means that file is not there when recovery starts.
    struct Case { const char* name; const char* inPlace; const char* oldCopy; const char* after; };
    const Case cases[] = {
        {"killed after the old file stepped aside", nullptr, "old", "old"},
        {"killed after the new file took its place", "new", "old", "new"},
        {"nothing cut short", "new", nullptr, "new"},
    };
    for (const Case& c : cases) {
        twtest::TempDir dir;
        const std::string path = dir.Path("Quarantine.ini");
        if (c.inPlace) twtest::WriteFile(path, c.inPlace);
        if (c.oldCopy) twtest::WriteFile(tw::OldCopyName(path), c.oldCopy);
        tw::RecoverReplacedFile(path);
        EXPECT_EQ(twtest::ReadFile(path), c.after) << c.name;
        // One entry means the old copy is gone in every case, whether it was put back under the
        // name or was no longer needed.
        EXPECT_EQ(Entries(dir), 1u) << c.name;
    }
}

TEST(FileIoWin, FailureTexts) {
    twtest::TempDir dir;
    const std::string locked = dir.Path("locked.txt");
    twtest::WriteFile(locked, "x");
    tw::UniqueHandle exclusive(CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(exclusive);

    struct Case { std::string path; const char* text; };
    // A missing file and a missing folder are different errors to Windows but share one text here.
    // A folder opened as a file is refused like the locked one.
    const Case cases[] = {
        {dir.Path("missing.txt"), "File not found"},
        {dir.Path("no folder\\missing.txt"), "File not found"},
        {locked, "File access denied"},
        {dir.Dir(), "File access denied"},
    };
    for (const Case& c : cases) {
        try {
            tw::FindTextInFile("x", c.path);
            // Reached only when the call did not throw.
            ADD_FAILURE() << c.path;
        } catch (const tw::Failure& e) {
            EXPECT_STREQ(e.what(), c.text) << c.path;
        }
    }
    try {
        tw::ReadFileBytes(dir.Path("missing.txt"));
        ADD_FAILURE();
    } catch (const tw::Failure& e) {
        const std::string text = e.what();
        // Searching backwards from position 0 can find the text only at the very start, so this is
        // a test for a prefix.
        EXPECT_EQ(text.rfind("Cannot open file \"" + dir.Path("missing.txt") + "\". ", 0), 0u) << text;
        EXPECT_GT(text.size(), dir.Path("missing.txt").size() + 20) << "the system's text follows";
    }
}

TEST(FileIoWin, TempFileNamesComeFromTheSystem) {
    twtest::TempDir dir;
    // Read before TMP is changed, or the folder saved would be the test's own.
    const std::string saved = twtest::fs::temp_directory_path().string();
    twtest::SetEnv("TMP", dir.Dir());
    const std::string a = tw::CreateTempFileName(), b = tw::CreateTempFileName();
    EXPECT_NE(a, b);
    // GetTempFileName creates the file it names, which keeps the second call from getting the same
    // name.
    EXPECT_EQ(Entries(dir), 2u);
    EXPECT_EQ(twtest::fs::path(a).extension().string(), ".tmp");
    // This folder was never created, so no file can be made in it and the call must throw.
    twtest::SetEnv("TMP", dir.Path("gone"));
    try {
        tw::CreateTempFileName();
        ADD_FAILURE();
    } catch (const tw::Failure& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("GetTempFileName API failed.", 0), 0u);
        EXPECT_GT(text.size(), strlen("GetTempFileName API failed.")) << "the system's text follows";
    }
    // The environment belongs to the whole process, so later tests would look for their temporary
    // folder in the missing one.
    twtest::SetEnv("TMP", saved);
}

TEST(FileIoWin, LocaleForms) {
    EXPECT_EQ(tw::FormatCount(0), "0");
    EXPECT_EQ(tw::FormatCount(1234567), "1,234,567");  // the prefix's locale is English (US)
    EXPECT_EQ(tw::FormatCount(-1000), "-1,000");
    // The fields run from year to milliseconds. At midnight the time is left out of the text, and
    // 14:05:09 becomes 2:05:09 PM.
    const double midnight = tw::EncodeDateTime({2026, 12, 15, 0, 0, 0, 0});
    const double afternoon = tw::EncodeDateTime({2026, 12, 15, 14, 5, 9, 0});
    EXPECT_EQ(tw::FormatDateTime(midnight), "12/15/2026");
    EXPECT_EQ(tw::FormatDateTime(afternoon), "12/15/2026 2:05:09 PM");
}

}  // namespace
