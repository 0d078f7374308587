// The quarantine store on real files and the Wine registry, with an index
// and a folder as a kill, or anyone who can write to the program's folder,
// can leave them.
#include "quarantine/QuarantineStore.h"

#include "TestSupport.h"
#include "base/FileIo.h"
#include "win/RegKey.h"
#include "win/RegistryRoots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool KeyIsThere(HKEY root, const std::string& path) {
    tw::RegKey key;
    return key.Open(root, path.c_str());
}

}  // namespace

// A held key goes back only among the class registrations the program
// takes keys from. Restore once wrote whatever a record and its matching
// file named: a debugger for a system program, a key under any root.
TEST(QuarantineKeyRecords, RestoreWritesKeysOnlyAmongTheClassRegistrations) {
    using R = tw::TQuarantineStore::RestoreResult;
    const std::string good = "HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D2}";
    const std::string other = "HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D3}";
    const std::string hijack =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\"
        "tarnwick-test.exe";
    struct Case {
        const char* name;
        std::string record;  // the key the index names
        std::string file;    // the keys the held file names, one per line
        R expected;
        std::string mustNotExist;  // HKEY_...\path
    };
    const Case cases[] = {
        {"a debugger for a program", hijack, hijack, R::NotAClassKey, hijack},
        {"a key of another program's", "HKEY_CURRENT_USER\\Software\\TarnwickHostile",
         "HKEY_CURRENT_USER\\Software\\TarnwickHostile", R::NotAClassKey, "HKEY_CURRENT_USER\\Software\\TarnwickHostile"},
        {"a class's verbs, not a class registration", "HKEY_CLASSES_ROOT\\TarnwickHostile.file\\shell\\open",
         "HKEY_CLASSES_ROOT\\TarnwickHostile.file\\shell\\open", R::NotAClassKey,
         "HKEY_CLASSES_ROOT\\TarnwickHostile.file"},
        {"another root", "HKEY_USERS\\.DEFAULT\\Software\\TarnwickHostile",
         "HKEY_USERS\\.DEFAULT\\Software\\TarnwickHostile", R::NotAClassKey, ""},
        {"the class registrations themselves", "HKEY_CURRENT_USER\\Software\\Classes\\CLSID",
         "HKEY_CURRENT_USER\\Software\\Classes\\CLSID", R::NotAClassKey, ""},
        {"a way out through ..", "HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\..\\TarnwickHostile",
         "HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\..\\TarnwickHostile", R::Refused,
         "HKEY_CURRENT_USER\\Software\\Classes\\TarnwickHostile"},
        {"a file naming two keys", good, good + "\nHKEY_CURRENT_USER\\Software\\TarnwickHostile", R::Refused, good},
        {"a file naming another key than its record", good, other, R::Refused, other},
        {"a class registration", good, good, R::Restored, ""},
    };
    const auto remove = [](const std::string& path) {
        const size_t cut = path.find('\\');
        SHDeleteKeyA(tw::RootKeyFromName(path.substr(0, cut)), path.substr(cut + 1).c_str());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.mustNotExist.empty()) remove(c.mustNotExist);
        twtest::TempDir program;
        CreateDirectoryA(program.Path("Quarantine").c_str(), nullptr);
        std::string reg = "REGEDIT4\r\n";
        size_t from = 0;
        while (from <= c.file.size()) {
            const size_t end = std::min(c.file.find('\n', from), c.file.size());
            reg += "\r\n[" + c.file.substr(from, end - from) + "]\r\n\"Debugger\"=\"c:\\\\evil.exe\"\r\n";
            from = end + 1;
        }
        twtest::WriteFile(program.Path("Quarantine\\held.reg"), reg + "\r\n");
        twtest::WriteFile(program.Path("Quarantine.ini"), "[Keys]\r\nheld.reg=" + c.record + "\r\n");
        tw::TQuarantineStore store(program.Dir());
        const std::vector<tw::TQuarantineEntry> entries = store.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(store.Restore(entries[0]), c.expected);
        if (!c.mustNotExist.empty()) {
            const size_t cut = c.mustNotExist.find('\\');
            EXPECT_FALSE(KeyIsThere(tw::RootKeyFromName(c.mustNotExist.substr(0, cut)), c.mustNotExist.substr(cut + 1)))
                << c.mustNotExist << " was written";
            remove(c.mustNotExist);
        }
        const bool restored = c.expected == R::Restored;
        EXPECT_EQ(tw::IsFile(program.Path("Quarantine\\held.reg")), !restored) << "held until put back";
        if (restored) {
            tw::RegKey key;
            std::string value;
            ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, c.record.substr(c.record.find('\\') + 1).c_str()));
            EXPECT_EQ(key.QueryString("Debugger", value), ERROR_SUCCESS);
            EXPECT_EQ(value, "c:\\evil.exe");
        }
    }
    remove(good);
}

namespace {

std::vector<std::string> NamesOf(const std::vector<tw::TQuarantineEntry>& entries) {
    std::vector<std::string> names;
    for (const tw::TQuarantineEntry& e : entries) names.push_back(e.Name);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> HeldNames(const tw::TQuarantineStore& store) { return NamesOf(store.Entries()); }

}  // namespace

// What a kill between writing the records and moving the files (or writing
// the keys' copies) leaves, cleared at the next start: records of nothing
// whose originals are in place go, with their part-written copies; records
// of what is gone stay ("Unavailable"); what is held or nobody's stays.
TEST(QuarantineSettle, RecordsOfNothingAndPartWrittenCopiesGoAtStart) {
    twtest::TempDir program;
    const std::string key = "Software\\Classes\\CLSID\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D4}";
    twtest::TestKey planted(HKEY_CURRENT_USER, key);
    ASSERT_TRUE(planted.Add());
    CreateDirectoryA(program.Path("a").c_str(), nullptr);
    CreateDirectoryA(program.Path("Quarantine").c_str(), nullptr);
    const std::string a = program.Path("a");
    twtest::WriteFile(program.Path("a\\inplace.exe"), "still where it was");
    twtest::WriteFile(program.Path("a\\copying.exe"), "still where it was");
    twtest::WriteFile(program.Path("Quarantine\\copying.exe.tw-part"), "half a co");
    twtest::WriteFile(program.Path("Quarantine\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D4}.reg.tmp"), "REGEDIT4\r\n[HK");
    twtest::WriteFile(program.Path("Quarantine\\held.exe"), "held");
    twtest::WriteFile(program.Path("Quarantine\\held.exe.tw-part"), "a part of a held name");
    twtest::WriteFile(program.Path("Quarantine\\nobodys.tmp"), "no record names it");
    twtest::WriteFile(program.Path("Quarantine\\name"), "held");
    twtest::WriteFile(program.Path("Quarantine\\name.tmp"), "a held file of that name");
    twtest::WriteFile(program.Path("Quarantine.ini"),
                      "[Files]\r\ninplace.exe=" + a + "\r\ncopying.exe=" + a + "\r\ngone.exe=" + a +
                          "\r\nheld.exe=" + a + "\r\nname=" + a + "\r\nname.tmp=" + a + "\r\n\r\n[Keys]\r\n"
                          "{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D4}.reg=HKEY_CURRENT_USER\\" + key +
                          "\r\n{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D5}.reg=HKEY_CURRENT_USER\\Software\\Classes\\"
                          "CLSID\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D5}\r\n");
    tw::TQuarantineStore store(program.Dir());
    const std::vector<std::string> left = NamesOf(store.Settle());
    EXPECT_EQ(left, (std::vector<std::string>{"gone.exe", "held.exe", "name", "name.tmp",
                                              "{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D5}.reg"}));
    EXPECT_EQ(HeldNames(store), left) << "the entries it returns are the index as it left it";
    for (const char* gone : {"copying.exe.tw-part", "{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D4}.reg.tmp",
                             "held.exe.tw-part"})
        EXPECT_FALSE(tw::IsFile(program.Path(std::string("Quarantine\\") + gone))) << gone;
    for (const char* stays : {"held.exe", "nobodys.tmp", "name", "name.tmp"})
        EXPECT_TRUE(tw::IsFile(program.Path(std::string("Quarantine\\") + stays))) << stays;
    EXPECT_EQ(twtest::ReadFile(program.Path("a\\inplace.exe")), "still where it was");
    tw::RegKey there;
    EXPECT_TRUE(there.Open(HKEY_CURRENT_USER, key.c_str())) << "the key is where it was";
}
