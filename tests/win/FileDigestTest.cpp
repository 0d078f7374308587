// MD5 through CryptoAPI on real files, and MatchFile with the real probe.
#include "refdb/Lookup.h"

#include "sys/Handle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Writes files with known content and checks the digest FileMd5 gives, then uses the same digests
// as checksums in a small database and looks the files up through SignatureLookup. A file matches
// only when its name is listed and its digest agrees. Content that cannot be read is reported
// apart from content that differs.
TEST(FileMd5, KnownAnswers) {
    twtest::TempDir dir;
    struct Case { const char* name; std::string content; const char* md5; };
    // The last content is 17,825,792 bytes, 1 MiB more than one window, so the digest has to carry
    // on from the first window into a second.
    const Case cases[] = {
        {"empty", "", tw::kEmptyMd5},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"fox", "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        // larger than one mapped window of 16 MiB
        {"17 MiB", std::string(17u << 20, 'a'), "d2ce7d16e7f2bca46992bc4bae15fe3a"},
    };
    for (const Case& c : cases) {
        // The case's name is also the file's name, so it must stay valid as one.
        twtest::WriteFile(dir.Path(c.name), c.content);
        EXPECT_EQ(tw::FileMd5(dir.Path(c.name)), c.md5) << c.name;
    }
    // Unreadable is no digest at all; it once hashed as empty input, and
    // matched a database entry for an empty file.
    EXPECT_EQ(tw::FileMd5(dir.Path("missing")), "");
    EXPECT_EQ(tw::FileMd5(dir.Dir()), "") << "a folder has no digest";
}

TEST(FileMd5, ReadsFilesOthersHaveOpenForWriting) {
    twtest::TempDir dir;
    const std::string path = dir.Path("busy.log");
    // The writer allows others to read and write, but a reader must in turn share writing, or its
    // own open fails while this handle exists.
    tw::UniqueHandle writer(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(writer);
    DWORD n = 0;
    WriteFile(writer.get(), "abc", 3, &n, nullptr);
    EXPECT_EQ(tw::FileMd5(path), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MatchFile, RealFilesAndDigests) {
    twtest::TempDir dir;
    twtest::WriteFile(dir.Path("pest.exe"), "abc");
    twtest::WriteFile(dir.Path("PEST2.EXE"), "abcd");
    twtest::fs::create_directories(dir.Path("folder.exe"));
    tw::ReferenceDatabase db;
    // The checksum of pest.exe is in capitals, to be matched whatever its letter case. PEST2.EXE
    // holds "abcd" but is listed with the digest of "abc". The folder has the digest of empty
    // input, so it would match if it were taken for an empty file.
    tw::FillTables(std::string(
                       "[Files]\npest.exe=Pest\npest2.exe=Pest 2\nfolder.exe=Folder\n[Checksums]\n"
                       "pest.exe=900150983CD24FB0D6963F7D28E17F72\npest2.exe=900150983cd24fb0d6963f7d28e17f72\n"
                       "folder.exe=" + std::string(tw::kEmptyMd5) + "\n"),
                   db);
    const tw::SignatureLookup lookup(db, tw::PlatformFileProbe());
    const int i = lookup.MatchFile(dir.Path("pest.exe"), "pest.exe", db.FileTable.Keys);
    // The index is used below as a subscript, and -1 cast to size_t would read far outside the
    // table.
    ASSERT_GE(i, 0);
    EXPECT_EQ(db.FileTable.Values[static_cast<size_t>(i)], "Pest");
    EXPECT_EQ(lookup.MatchFile(dir.Path("PEST2.EXE"), "PEST2.EXE", db.FileTable.Keys), -1);
    EXPECT_EQ(lookup.MatchFile(dir.Path("folder.exe"), "folder.exe", db.FileTable.Keys), -1);

    // Held open without sharing: known by name, content unknown. Neither a
    // match nor passed over in silence.
    const std::string locked = dir.Path("pest.exe");
    // Share mode 0 makes every other open of the file fail until this handle is closed.
    tw::UniqueHandle holder(CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    const auto check = lookup.CheckFile(locked, "pest.exe", db.FileTable.Keys);
    EXPECT_EQ(check.index, -1);
    EXPECT_TRUE(check.unreadable);
    // The name's index is still given, so a caller can say which entry the unreadable file may be.
    EXPECT_EQ(check.nameIndex, i);
    // Once the handle is gone, the same call on the same file must give the full match.
    holder.reset();
    const auto open = lookup.CheckFile(locked, "pest.exe", db.FileTable.Keys);
    EXPECT_EQ(open.index, i);
    EXPECT_FALSE(open.unreadable);
    EXPECT_EQ(open.checksum, "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
