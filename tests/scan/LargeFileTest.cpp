// A file past 4 GB beside a copy of the test pest, walked and checked as a
// scan does, in the real file system under Wine. Sizes and offsets that
// are 32 bits wide somewhere (a DWORD length, the low half of a size, a
// counter of bytes read) wrap here: the walk would lose or repeat a file,
// the check would call the large file unreadable or hash only part of it.
#include "refdb/Lookup.h"

#include "base/FileIo.h"
#include "refdb/ReferenceDatabase.h"
#include "engine/RecurseDir.h"
#include "sys/Handle.h"
#include "win/ProgramDir.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace twtest {
namespace {

// 4 GiB of zeros, then these bytes: what lies past the 32-bit boundary is
// part of the digest, so a hash that stops at 4 GiB gives another one.
constexpr unsigned long long kZeros = 1ull << 32;
constexpr char kTail[] = "tail";
constexpr unsigned long long kLargeSize = kZeros + sizeof kTail - 1;
// md5sum of the same bytes on Linux.
constexpr char kLargeMd5[] = "4a1ae8314d38811a82aa7766b3fe9c20";

// Sparse: the length is set and the tail written past the hole, so the
// file takes a few blocks of the disk, not 4 GiB.
bool MakeLargeFile(const std::string& path) {
    tw::UniqueHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(kZeros);
    DWORD written = 0;
    return SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()) &&
           ::WriteFile(file.get(), kTail, sizeof kTail - 1, &written, nullptr) && written == sizeof kTail - 1;
}

// The platform's opened file, with each digest it makes kept.
class WatchedContent : public tw::TFileContent {
public:
    WatchedContent(std::unique_ptr<tw::TFileContent> content, std::string& digest)
        : content_(std::move(content)), digest_(digest) {}
    std::string Md5() override { return digest_ = content_->Md5(); }
    size_t ReadAt(uint64_t offset, void* to, size_t length) override { return content_->ReadAt(offset, to, length); }

private:
    std::unique_ptr<tw::TFileContent> content_;
    std::string& digest_;
};

TEST(LargeFile, WalkedAndCheckedBesideTheTestPest) {
    const std::string bin = tw::ProgramDirectoryOfExe();
    tw::ReferenceDatabase db;
    tw::LoadReport report;
    tw::LoadReferenceDatabase(bin, tw::DatabaseKey(), db, report);
    ASSERT_EQ(report.outcome, tw::LoadReport::Outcome::Loaded);

    TempDir dir;
    const std::string pest = dir.Path("TestPest.exe");
    ASSERT_TRUE(CopyFileA((bin + "TestPest.exe").c_str(), pest.c_str(), FALSE));
    // Under a name the database knows, so the check reads all of it.
    ASSERT_TRUE(CreateDirectoryA(dir.Path("Large").c_str(), nullptr));
    const std::string large = dir.Path("Large\\TestPest.exe");
    ASSERT_TRUE(MakeLargeFile(large));
    EXPECT_EQ(tw::FileSizeOf(large), static_cast<long long>(kLargeSize));

    // The platform's own probe, watched: each digest it makes is kept.
    std::map<std::string, std::string> digests;
    tw::FileProbe probe = tw::PlatformFileProbe();
    probe.open = [&digests, open = probe.open](const std::string& path) -> std::unique_ptr<tw::TFileContent> {
        std::unique_ptr<tw::TFileContent> content = open(path);
        if (!content) return nullptr;
        return std::make_unique<WatchedContent>(std::move(content), digests[path]);
    };
    const tw::SignatureLookup lookup(db, probe);

    std::vector<std::string> found;
    std::map<std::string, tw::SignatureLookup::TFileCheck> checks;
    tw::TRecurseDir walker;
    walker.Directory = dir.Dir();
    walker.OnFileFound = [&](const std::string& path) {
        found.push_back(path);
        checks[path] = lookup.CheckFile(path, path.substr(path.rfind('\\') + 1), db.FileTable.Keys);
    };
    int ends = 0;
    walker.OnEnd = [&] { ++ends; };
    walker.Walk();

    std::vector<std::string> expected = {pest, large};
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << "each file once";
    EXPECT_EQ(ends, 1);

    const auto& known = checks[pest];
    EXPECT_GE(known.index, 0) << "the test pest beside the large file is still found";
    EXPECT_FALSE(known.unreadable);

    const auto& other = checks[large];
    EXPECT_EQ(other.index, -1) << "its content is not the pest's";
    EXPECT_FALSE(other.unreadable) << "a large file is read, not given up";
    EXPECT_EQ(digests[large], kLargeMd5) << "every byte hashed, the tail past 4 GiB too";

    tw::RemoveFile(large);
}

}  // namespace
}  // namespace twtest
