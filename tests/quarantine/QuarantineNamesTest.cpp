// Which names and folders the quarantine index may use.
#include "quarantine/QuarantineNames.h"

#include <gtest/gtest.h>

namespace {

TEST(QuarantineNames, PlainFileNames) {
    struct Case { const char* name; bool plain; };
    const Case cases[] = {
        {"evil.exe", true},         {"user@tracker.txt", true},  {"a b.exe", true},
        {"con.exe.txt", false},     // the system takes it for the console
        {"", false},                {".", false},                {"..", false},
        {"..\\evil.exe", false},    {"../evil.exe", false},      {"sub\\evil.exe", false},
        {"C:evil.exe", false},      {"evil.exe:stream", false},  {"evil.exe.", false},
        {"evil.exe ", false},       {"CON", false},              {"nul.txt", false},
        {"Com1", false},            {"LPT9.log", false},         {"COM10", true},
        {"conx", true},             {"a*b", false},              {"tab\there", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::IsPlainFileName(c.name), c.plain) << c.name;
    EXPECT_FALSE(tw::IsPlainFileName(std::string(tw::kMaxHeldNameLength + 1, 'a')));
}

TEST(QuarantineNames, WhatTheIndexCanRecord) {
    EXPECT_TRUE(tw::CanRecord("a.exe", "C:\\Windows"));
    EXPECT_FALSE(tw::CanRecord("a=b.exe", "C:\\Windows")) << "the key would end at the =";
    // name, "=", folder: a line as long as the index keeps fits, one more
    // byte would be cut.
    const size_t folder = tw::kMaxIndexLineLength - 6 - 3;
    EXPECT_TRUE(tw::CanRecord("a.exe", "C:\\" + std::string(folder, 'f')));
    EXPECT_FALSE(tw::CanRecord("a.exe", "C:\\" + std::string(folder + 1, 'f')));
}

// The index is input anyone can edit: a held file goes back only to a
// plain local folder. Each refused row is a record that once put a file
// outside the folders files came from.
TEST(QuarantineNames, PlainLocalFolders) {
    // A folder's name may end in a dot or a blank: files are named in the
    // form the system takes as it is.
    for (const char* folder : {"C:", "c:\\Windows", "C:\\Program Files\\App", "D:\\a b\\c.d", "C:\\x\\y.",
                               "C:\\x\\y "})
        EXPECT_TRUE(tw::IsPlainLocalFolder(folder)) << folder;
    for (const char* folder : {
             "", "Unknown", "Windows", "\\Windows", "C:Windows", "1:\\x",
             "C:\\",                          // a trailing backslash: an empty part
             "C:\\app\\..\\windows",          // climbs out of where it says
             "C:\\app\\.\\x", "C:\\a\\\\b",
             "\\\\?\\C:\\somewhere",           // the long-path form reaches anything
             "\\\\.\\C:\\x", "\\\\.\\PhysicalDrive0",
             "\\\\server\\share",              // not local
             "C:\\x\\CON", "C:\\x\\nul.txt",    // devices
             "C:\\x\\file.txt:stream", "C:\\x/y", "C:\\x\\...", "C:\\x\\. .", "C:\\x\\CON ",
         })
        EXPECT_FALSE(tw::IsPlainLocalFolder(folder)) << folder;
    // Past the old 260 characters a folder is still a place a file goes
    // back to, up to the longest path the system takes.
    std::string deep = "C:";
    while (deep.size() < 400) deep += "\\" + std::string(40, 'a');
    EXPECT_TRUE(tw::IsPlainLocalFolder(deep));
    while (deep.size() <= tw::kMaxHeldPathLength) deep += "\\" + std::string(200, 'a');
    EXPECT_FALSE(tw::IsPlainLocalFolder(deep)) << "longer than a path can be";
}

}  // namespace
