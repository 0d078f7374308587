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
    EXPECT_FALSE(tw::IsPlainFileName(std::string(256, 'a')));
}

TEST(QuarantineNames, WhatTheIndexCanRecord) {
    EXPECT_TRUE(tw::CanRecord("a.exe", "C:\\Windows"));
    EXPECT_FALSE(tw::CanRecord("a=b.exe", "C:\\Windows")) << "the key would end at the =";
    // name, "=", folder: 255 characters fit, 256 would be cut.
    EXPECT_TRUE(tw::CanRecord("a.exe", "C:\\" + std::string(255 - 6 - 3, 'f')));
    EXPECT_FALSE(tw::CanRecord("a.exe", "C:\\" + std::string(255 - 6 - 2, 'f')));
}

// The index is input anyone can edit: a held file goes back only to a
// plain local folder. Each refused row is a record that once put a file
// outside the folders files came from.
TEST(QuarantineNames, PlainLocalFolders) {
    for (const char* folder : {"C:", "c:\\Windows", "C:\\Program Files\\App", "D:\\a b\\c.d"})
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
             "C:\\x\\file.txt:stream", "C:\\x/y", "C:\\x\\y.", "C:\\x\\y ",
         })
        EXPECT_FALSE(tw::IsPlainLocalFolder(folder)) << folder;
    EXPECT_FALSE(tw::IsPlainLocalFolder("C:\\" + std::string(300, 'a'))) << "longer than a path can be";
}

}  // namespace
