// A file held open while it is checked and then moved or deleted through
// the same handle, and the system's ways of deleting a file in use at the
// next start (the NT family's and, pretending to be Windows 98, WININIT.INI).
#include "win/OpenedFile.h"

#include "TestSupport.h"
#include "base/FileIo.h"
#include "sys/OptionalEntry.h"

#include <gtest/gtest.h>

namespace {

TEST(OpenedFile, ChecksMovesAndDeletesTheFileItOpened) {
    twtest::TempDir dir;
    twtest::WriteFile(dir.Path("a.exe"), "abc");
    tw::TOpenedFile file;
    ASSERT_EQ(file.Open(dir.Path("a.exe")), tw::TOpenedFile::OpenResult::Opened);
    EXPECT_EQ(file.Md5(), "900150983cd24fb0d6963f7d28e17f72");
    // Nobody may change it while it is held.
    EXPECT_FALSE(tw::UniqueHandle(CreateFileA(dir.Path("a.exe").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, 0, nullptr)));
    twtest::WriteFile(dir.Path("there.exe"), "x");
    EXPECT_EQ(file.RenameTo(dir.Path("there.exe")), tw::TOpenedFile::MoveResult::Exists);
    EXPECT_EQ(twtest::ReadFile(dir.Path("there.exe")), "x") << "never over a file that is there";
    EXPECT_EQ(file.RenameTo(dir.Path("b.exe")), tw::TOpenedFile::MoveResult::Moved);
    EXPECT_FALSE(tw::IsFile(dir.Path("a.exe")));
    EXPECT_TRUE(file.DeleteOnClose());
    EXPECT_FALSE(tw::IsFile(dir.Path("b.exe")));

    struct Case {
        const char* name;
        tw::TOpenedFile::OpenResult result;
    } cases[] = {
        {"missing.exe", tw::TOpenedFile::OpenResult::Missing},
        {"gone\\missing.exe", tw::TOpenedFile::OpenResult::Missing},
        {"folder", tw::TOpenedFile::OpenResult::NotAFile},
    };
    CreateDirectoryA(dir.Path("folder").c_str(), nullptr);
    for (const Case& c : cases) EXPECT_EQ(tw::TOpenedFile().Open(dir.Path(c.name)), c.result) << c.name;
}

TEST(OpenedFile, AFolderLinkOnTheWayIsALink) {
    twtest::TempDir dir, elsewhere;
    twtest::WriteFile(elsewhere.Path("a.exe"), "abc");
    ASSERT_TRUE(twtest::MakeUnixSymlink(dir.Path("link"), elsewhere.Dir()));
    EXPECT_TRUE(tw::IsReachedThroughLink(dir.Path("link\\a.exe")));
    EXPECT_EQ(tw::TOpenedFile().Open(dir.Path("link\\a.exe")), tw::TOpenedFile::OpenResult::Link);
    EXPECT_FALSE(tw::IsReachedThroughLink(elsewhere.Path("a.exe")));
    ASSERT_TRUE(twtest::RemoveUnixSymlink(dir.Path("link")));
}

TEST(OpenedFile, DeleteAtTheNextStart) {
    twtest::TempDir dir;
    twtest::WriteFile(dir.Path("busy.exe"), "abc");
    // Windows 98: a line in WININIT.INI under [rename], the file named in
    // its short form; lines there already stay.
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::string wininit = std::string(windows) + "\\WININIT.INI";
    const std::string before = tw::IsFile(wininit) ? twtest::ReadFile(wininit) : std::string();
    twtest::WriteFile(wininit, "[rename]\r\nNUL=C:\\OLD.TMP\r\n");
    tw::PretendOldestSystem(true);
    const bool scheduled = tw::DeleteAtNextRestart(dir.Path("busy.exe"));
    tw::PretendOldestSystem(false);
    const std::string text = twtest::ReadFile(wininit);
    if (before.empty()) DeleteFileA(wininit.c_str()); else twtest::WriteFile(wininit, before);
    ASSERT_TRUE(scheduled);
    char shortPath[MAX_PATH];
    ASSERT_GT(GetShortPathNameA(dir.Path("busy.exe").c_str(), shortPath, sizeof shortPath), 0u);
    EXPECT_NE(text.find(std::string("NUL=") + shortPath + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("NUL=C:\\OLD.TMP\r\n"), std::string::npos) << "an earlier line was lost";
    EXPECT_TRUE(tw::IsFile(dir.Path("busy.exe"))) << "nothing deleted now";
}

}  // namespace
