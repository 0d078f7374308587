// Which names and folders the quarantine index may use, and how Repair
// tells a report row's kind.
#include "quarantine/QuarantineNames.h"
#include "quarantine/RowKind.h"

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

TEST(QuarantineNames, AbsoluteFolders) {
    for (const char* folder : {"C:", "c:\\", "C:\\Windows", "\\\\server\\share"})
        EXPECT_TRUE(tw::IsAbsoluteFolder(folder)) << folder;
    for (const char* folder : {"", "Unknown", "Windows", "\\Windows", "C:Windows", "1:\\x", "\\\\"})
        EXPECT_FALSE(tw::IsAbsoluteFolder(folder)) << folder;
}

TEST(RowKind, TheLocationTellsTheKind) {
    using tw::TRowKind;
    struct Case { const char* location; TRowKind kind; };
    const Case cases[] = {
        {"Memory", TRowKind::Process},
        {"memory", TRowKind::RegistryKey},
        {"C:\\WINDOWS", TRowKind::File},
        {"C:", TRowKind::File},
        {"D:\\gone\\since\\the\\scan", TRowKind::File},  // once taken for a key under the classes root
        {"\\\\server\\share\\dir", TRowKind::File},
        {"HKEY_CLASSES_ROOT\\CLSID", TRowKind::RegistryKey},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID", TRowKind::RegistryKey},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::KindOfRow({"x", c.location, "d"}), c.kind) << c.location;
}

TEST(RowKind, RegistryRowsSplitIntoRootAndPath) {
    struct Case { const char* location; const char* root; const char* path; };
    const Case cases[] = {
        {"HKEY_CLASSES_ROOT\\CLSID", "HKEY_CLASSES_ROOT", "CLSID\\{K}"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID", "HKEY_LOCAL_MACHINE", "SOFTWARE\\Classes\\CLSID\\{K}"},
        {"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT", "{K}"},
        {"", "", "{K}"},
    };
    for (const Case& c : cases) {
        std::string root, path;
        tw::SplitRegistryRow({"{K}", c.location, "d"}, root, path);
        EXPECT_EQ(root, c.root) << c.location;
        EXPECT_EQ(path, c.path) << c.location;
    }
}

}  // namespace
