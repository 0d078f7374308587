// The replace-in-one-step write and the failure texts, on whichever file
// system the test runs (natively, and under Wine).
#include "base/FileIo.h"

#include "base/Failure.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/resource.h>
#endif

namespace {

using twtest::Entries;

std::string FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const tw::Failure& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(FileIo, ReplaceFileBytes) {
    twtest::TempDir dir;
    const std::string path = dir.Path("Reference.dat");
    twtest::WriteFile(path, "old");
    tw::ReplaceFileBytes(path, "new");
    EXPECT_EQ(twtest::ReadFile(path), "new");
    tw::ReplaceFileBytes(dir.Path("fresh.dat"), "");
    EXPECT_EQ(twtest::ReadFile(dir.Path("fresh.dat")), "");
    EXPECT_EQ(Entries(dir), 2u) << "no temporary file left";
}

TEST(FileIo, ReplaceThatCannotBeDoneLeavesEverythingAsItWas) {
    twtest::TempDir dir;
    const std::string folder = dir.Path("folder.dat");
    twtest::fs::create_directories(folder);
    twtest::WriteFile(folder + "/inside", "kept");
    const std::string missing = dir.Path("no such folder") + "/x.dat";
    for (const std::string& path : {folder, missing}) {
        const std::string text = FailureOf([&] { tw::ReplaceFileBytes(path, "data"); });
        EXPECT_EQ(text.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << text;
        EXPECT_FALSE(tw::ReplaceFileContents(path, "data")) << path;
    }
    EXPECT_EQ(twtest::ReadFile(folder + "/inside"), "kept");
    EXPECT_EQ(Entries(dir), 1u) << "no temporary file left";
}

#ifdef _WIN32
TEST(FileIo, InOutErrorTextsOfThePlatform) {
    EXPECT_EQ(tw::InOutErrorText(ERROR_FILE_NOT_FOUND), "File not found");
    EXPECT_EQ(tw::InOutErrorText(ERROR_ACCESS_DENIED), "File access denied");
    EXPECT_EQ(tw::InOutErrorText(ERROR_DISK_FULL), "I/O error 112");
}
#else
// Natively a person reads the system's words, not its numbers.
TEST(FileIo, InOutErrorTextsOfThePlatform) {
    EXPECT_EQ(tw::InOutErrorText(ENOENT), "File not found");
    EXPECT_EQ(tw::InOutErrorText(EACCES), "File access denied");
    EXPECT_EQ(tw::InOutErrorText(ENOSPC), "No space left on device");
    EXPECT_EQ(tw::InOutErrorText(EISDIR), "Is a directory");
    twtest::TempDir dir;
    EXPECT_EQ(FailureOf([&] { tw::ReadFileBytes(dir.Path("")); }),
              "Cannot open file \"" + dir.Path("") + "\". Is a directory");
}

// A disk that fills while the new file is written: here a file-size limit
// stands in for the full disk, which it resembles to the writer.
TEST(FileIo, ReplaceOntoAFullDiskKeepsTheOldFile) {
    twtest::TempDir dir;
    const std::string path = dir.Path("Reference.dat");
    twtest::WriteFile(path, "the old database");
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string text = FailureOf([&] { tw::ReplaceFileBytes(path, std::string(1 << 20, 'x')); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(text, "File too large");
    EXPECT_EQ(twtest::ReadFile(path), "the old database");
    EXPECT_EQ(Entries(dir), 1u) << "no temporary file left";
}

// Sparse files past the sizes a signed and an unsigned 32-bit number
// hold. A 32-bit build without large-file calls sees neither: stat and
// open fail, so the file would be "not found", and its length, cut to
// 32 bits, would be a wrong size to read.
TEST(FileIo, FilesPastThirtyTwoBitSizesAreSeenWhole) {
    struct Case {
        const char* name;
        unsigned long long size;
    } const cases[] = {
        {"2 GiB, past a signed 32-bit offset", 1ull << 31},
        {"4 GiB and 1 byte, past an unsigned 32-bit size", (1ull << 32) + 1},
    };
    twtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Path("large.bin");
        twtest::WriteFile(path, "head");
        twtest::fs::resize_file(path, c.size);
        EXPECT_EQ(tw::FileSizeOf(path), static_cast<long long>(c.size)) << c.name;
        EXPECT_TRUE(tw::IsFile(path)) << c.name;
        EXPECT_FALSE(tw::IsReadOnlyFile(path)) << c.name;
        std::string head = FailureOf([&] {
            tw::InputFile in(path);
            char bytes[4] = {};
            EXPECT_EQ(in.Read(bytes, sizeof bytes), sizeof bytes) << c.name;
            throw tw::Failure(std::string(bytes, sizeof bytes));
        });
        EXPECT_EQ(head, "head") << c.name;
        // More than the address space: refused whole, not read in part.
        if (c.size > SIZE_MAX) {
            EXPECT_EQ(FailureOf([&] { tw::ReadFileBuffer(path); }), tw::InOutErrorText(ENOMEM)) << c.name;
        }
        tw::RemoveFile(path);
    }
}
#endif

}  // namespace
