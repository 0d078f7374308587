// A class registration saved whole and written back, in the Wine
// registry: every kind of value comes back with its type and bytes, a file
// naming another key writes nothing, and a key that is there is left alone.
#include "quarantine/RegistrySave.h"
#include "quarantine/RegistryTreeSupport.h"
#include "TestSupport.h"
#include "base/Text.h"
#include "win/RegKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using tw::TRegKeyNode;
using tw::TRegValue;
using tw::TRestoreKeyResult;
using twtest::Bytes;
using twtest::Value;

// Below the user's classes, so that on Windows the classes root shows it
// too, as it shows a real registration.
const std::string kSubkey = "Software\\Classes\\CLSID\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D1}";
const std::string kPath = "HKEY_CURRENT_USER\\" + kSubkey;

// What the test plants; the registry lists subkeys by name, and values
// in the order they were made (Windows) or by name (Wine).
std::vector<TRegKeyNode> PlantedTree() {
    return {
        {kPath,
         {
             Value("", REG_SZ, Bytes("Pest Toolbar Helper", 20)),
             Value("Text", REG_SZ, Bytes("a \"quoted\" C:\\path", 19)),
             Value("EmptyText", REG_SZ, Bytes("", 1)),
             Value("NoBytes", REG_SZ, ""),
             Value("NoTerminator", REG_SZ, "abc"),  // NT would add one, unasked
             Value("NulInside", REG_SZ, Bytes("a\0b", 4)),
             Value("LineBreak", REG_SZ, Bytes("a\r\nb", 5)),
             Value("Expand", REG_EXPAND_SZ, Bytes("%SystemRoot%\\pest.dll", 22)),
             Value("Multi", REG_MULTI_SZ, Bytes("one\0two\0", 9)),
             Value("Binary", REG_BINARY, Bytes("\x00\x01\xfe\xff", 4)),
             Value("EmptyBinary", REG_BINARY, ""),
             Value("Dword", REG_DWORD, Bytes("\x2a\0\0\0", 4)),
             Value("ShortDword", REG_DWORD, Bytes("\x2a\0", 2)),
             Value("Qword", REG_QWORD, Bytes("\1\2\3\4\5\6\7\x80", 8)),
             Value("None", REG_NONE, ""),
             Value("NoneWithData", REG_NONE, "\x01"),
             Value("Odd", 0x12345678, "odd"),
             Value("name with \"quote\", \\ and =", REG_SZ, Bytes("x", 2)),
             Value("LongBinary", REG_BINARY, std::string(3000, '\x5a')),
         }},
        {kPath + "\\Empty", {}},
        {kPath + "\\InprocServer32",
         {Value("", REG_SZ, Bytes("C:\\pest.dll", 12)), Value("ThreadingModel", REG_SZ, Bytes("Both", 5))}},
        {kPath + "\\InprocServer32\\Deeper", {Value("Level", REG_DWORD, Bytes("\2\0\0\0", 4))}},
        {kPath + "\\OnlyDefault", {Value("", REG_SZ, Bytes("only", 5))}},
    };
}

// Plants a tree with the raw calls (not the code under test), each value's
// bytes followed by a byte that is not NUL for the reason WriteValue has.
void Plant(const std::vector<TRegKeyNode>& tree) {
    for (const TRegKeyNode& node : tree) {
        tw::RegKey key;
        const std::string subkey = node.path.substr(node.path.find('\\') + 1);
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, subkey.c_str(), KEY_WRITE)) << node.path;
        for (const TRegValue& value : node.values) {
            const std::string padded = value.data + '\x01';
            ASSERT_EQ(RegSetValueExA(key.get(), value.name.c_str(), 0, value.type,
                                     reinterpret_cast<const BYTE*>(padded.data()), static_cast<DWORD>(value.data.size())),
                      ERROR_SUCCESS)
                << value.name;
        }
    }
}

// Values by name, for comparing with what was planted.
std::vector<TRegKeyNode> ValuesByName(std::vector<TRegKeyNode> tree) {
    for (TRegKeyNode& node : tree)
        std::sort(node.values.begin(), node.values.end(), [](const TRegValue& a, const TRegValue& b) {
            return tw::CompareKeys(a.name, b.name) < 0;
        });
    return tree;
}

bool KeyExists(const std::string& subkey) {
    tw::RegKey key;
    return key.Open(HKEY_CURRENT_USER, subkey.c_str());
}

std::vector<TRegKeyNode> Read() {
    std::vector<TRegKeyNode> tree;
    EXPECT_TRUE(tw::ReadKeyTree(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", kSubkey, tree));
    return tree;
}

TEST(RegistrySave, EveryKindOfValueComesBackByteForByteThroughTheFile) {
    twtest::TestKey testKey(HKEY_CURRENT_USER, kSubkey);
    Plant(PlantedTree());
    const std::vector<TRegKeyNode> saved = Read();
    ASSERT_EQ(ValuesByName(saved), ValuesByName(PlantedTree()));

    twtest::TempDir dir;
    twtest::WriteFile(dir.Path("key.reg"), tw::FormatRegistryFile(saved));
    std::vector<TRegKeyNode> fromFile;
    std::string error;
    ASSERT_TRUE(tw::ParseRegistryFile(twtest::ReadFile(dir.Path("key.reg")), fromFile, error)) << error;

    ASSERT_EQ(tw::DeleteKeyTree(HKEY_CURRENT_USER, kSubkey), ERROR_SUCCESS);
    ASSERT_FALSE(KeyExists(kSubkey));
    EXPECT_EQ(tw::WriteKeyTree(fromFile, kPath), TRestoreKeyResult::Restored);
    EXPECT_EQ(Read(), saved);
}

TEST(RegistrySave, AKeyThatIsThereIsLeftAsItIs) {
    twtest::TestKey testKey(HKEY_CURRENT_USER, kSubkey);
    const std::vector<TRegKeyNode> there{{kPath, {Value("Now", REG_DWORD, Bytes("\1\0\0\0", 4))}}};
    Plant(there);
    std::vector<TRegKeyNode> other = PlantedTree();
    other[0].path = tw::UpperCaseAscii(other[0].path);  // the same key in other letters
    EXPECT_EQ(tw::WriteKeyTree(other, kPath), TRestoreKeyResult::KeyExists);
    EXPECT_EQ(Read(), there);
}

TEST(RegistrySave, ATreeNamingAnyOtherKeyWritesNothing) {
    twtest::TestKey testKey(HKEY_CURRENT_USER, kSubkey);
    // A key of the test's own stands for the Run key a changed file might
    // name.
    const std::string outside = "Software\\TarnwickTest\\Run";
    twtest::TestKey outsideKey(HKEY_CURRENT_USER, outside);
    const TRegKeyNode planted{kPath, {Value("", REG_SZ, Bytes("x", 2))}};
    const TRegKeyNode run{"HKEY_CURRENT_USER\\" + outside, {Value("Pest", REG_SZ, Bytes("C:\\pest.exe", 12))}};
    struct Case { const char* what; std::vector<TRegKeyNode> tree; std::string expected; };
    const Case cases[] = {
        {"a Run key after the recorded key", {planted, run}, kPath},
        {"a Run key first", {run, planted}, kPath},
        {"the Run key alone", {run}, kPath},
        {"a key beside the recorded one", {{kPath + "X", {}}}, kPath},
        {"the key above the recorded one", {{kPath.substr(0, kPath.rfind('\\')), {}}, planted}, kPath},
        {"only a key below the recorded one", {{kPath + "\\InprocServer32", {}}}, kPath},
        {"a recorded path with ..", {planted}, kPath + "\\.."},
        {"a recorded root in other letters", {planted}, "hkey_current_user\\" + kSubkey},
        {"a recorded root not written back", {{"HKEY_USERS\\.DEFAULT", {}}}, "HKEY_USERS\\.DEFAULT"},
        {"a key twice", {planted, {kPath + "\\a", {}}, {kPath + "\\A", {}}}, kPath},
        {"no key", {}, kPath},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tw::WriteKeyTree(c.tree, c.expected), TRestoreKeyResult::Refused) << c.what;
        for (const std::string& key : {kSubkey, kSubkey + "X", outside}) EXPECT_FALSE(KeyExists(key)) << c.what;
    }
}

TEST(RegistrySave, AWriteTheSystemRefusesLeavesNoHalfKey) {
    twtest::TestKey testKey(HKEY_CURRENT_USER, kSubkey);
    // A name of 300 letters: the text form takes it (a double-byte code
    // page needs that many bytes for 255 characters), the registry does not.
    const std::vector<TRegKeyNode> tree{{kPath, {Value("", REG_SZ, Bytes("x", 2))}},
                                        {kPath + "\\" + std::string(300, 'k'), {}}};
    EXPECT_EQ(tw::WriteKeyTree(tree, kPath), TRestoreKeyResult::Failed);
    EXPECT_FALSE(KeyExists(kSubkey));
}

TEST(RegistrySave, AKeyThatCannotBeReadGivesNoTree) {
    twtest::TestKey testKey(HKEY_CURRENT_USER, kSubkey);
    ASSERT_TRUE(testKey.Add());
    struct Case { const char* what; HKEY root; std::string rootName; std::string path; };
    const Case cases[] = {
        {"a missing key", HKEY_CURRENT_USER, "HKEY_CURRENT_USER", kSubkey + "\\Missing"},
        {"a root named for another", HKEY_CURRENT_USER, "HKEY_LOCAL_MACHINE", kSubkey},
        {"an empty path", HKEY_CURRENT_USER, "HKEY_CURRENT_USER", ""},
        {"a path with ..", HKEY_CURRENT_USER, "HKEY_CURRENT_USER", kSubkey + "\\.."},
    };
    for (const Case& c : cases) {
        std::vector<TRegKeyNode> tree{{"untouched", {}}};
        EXPECT_FALSE(tw::ReadKeyTree(c.root, c.rootName, c.path, tree)) << c.what;
        EXPECT_EQ(tree.size(), 1u) << c.what;
        EXPECT_EQ(tree[0].path, "untouched") << c.what;
    }
}

}  // namespace
