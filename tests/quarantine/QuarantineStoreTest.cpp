// The quarantine store on real files and the Wine registry, with an index
// and a folder as a kill, or anyone who can write to the program's folder,
// can leave them.
#include "quarantine/QuarantineStore.h"

#include "TestSupport.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "win/RegKey.h"
#include "win/RegistryRoots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Existence is judged by whether the key opens, so a key that is there but cannot be opened for
// this user counts as absent too.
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
    // The two class ids differ only in their last digit, 2 against 3, and both lie where a restore
    // is allowed. A record naming one and a file naming the other can therefore be refused only
    // for the mismatch, not for the place.
    const std::string good = "HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D2}";
    const std::string other = "HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D3}";
    // Windows starts the program named by a Debugger value under this key in place of the
    // executable the key is named after. That is why the held files below carry a value of that
    // name.
    const std::string hijack =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\"
        "tarnwick-test.exe";
    struct Case {
        const char* name;
        std::string record;  // the key the index names
        std::string file;    // the keys the held file names, one per line
        R expected;
        // Empty means nothing is deleted or looked for. The CLSID case needs that, because the
        // cleanup deletes a whole subtree and would take the user's real registrations with it.
        // The last case needs it because its key is meant to exist.
        std::string mustNotExist;  // HKEY_...\path
    };
    // NotAClassKey is the answer where record and file agree on a key outside the class
    // registrations, and Refused where the path climbs or the file does not match its record. For
    // the climbing path the key looked for is the resolved one, Classes\TarnwickHostile. For the
    // file with two keys it is the permitted one, so a partial restore would show as well.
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
    // Splits at the first backslash into the root's name and the path below it, so a path must
    // have both. SHDeleteKeyA takes the subkeys too, and its result is dropped because the key is
    // usually not there.
    const auto remove = [](const std::string& path) {
        const size_t cut = path.find('\\');
        SHDeleteKeyA(tw::RootKeyFromName(path.substr(0, cut)), path.substr(cut + 1).c_str());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A key left by an earlier run would look like one this restore had written.
        if (!c.mustNotExist.empty()) remove(c.mustNotExist);
        twtest::TempDir program;
        // Folder, held file and index are laid out by hand before the store is made, so the test
        // can pair records and files that a put through the store would not produce.
        CreateDirectoryA(program.Path("Quarantine").c_str(), nullptr);
        std::string reg = "REGEDIT4\r\n";
        size_t from = 0;
        // Cuts the list at line feeds. The last piece has none after it, so min turns npos into
        // the size and the next start lies one past it, which ends the loop. For "a\nb" the pieces
        // start at 0 and 2, and 4 is greater than the size 3.
        while (from <= c.file.size()) {
            const size_t end = std::min(c.file.find('\n', from), c.file.size());
            // REGEDIT4 text doubles backslashes. The four in this literal are two in the file and
            // one in the value that is read back below.
            reg += "\r\n[" + c.file.substr(from, end - from) + "]\r\n\"Debugger\"=\"c:\\\\evil.exe\"\r\n";
            from = end + 1;
        }
        twtest::WriteFile(program.Path("Quarantine\\held.reg"), reg + "\r\n");
        twtest::WriteFile(program.Path("Quarantine.ini"), "[Keys]\r\nheld.reg=" + c.record + "\r\n");
        tw::TQuarantineStore store(program.Dir());
        const std::vector<tw::TQuarantineEntry> entries = store.Entries();
        // Even a record that Restore will turn down is listed as an entry. The check also stops
        // the test before entries[0] is used on an empty list.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(store.Restore(entries[0]), c.expected);
        if (!c.mustNotExist.empty()) {
            // Looked for before the removal that follows, which would otherwise hide a key that
            // was written.
            const size_t cut = c.mustNotExist.find('\\');
            EXPECT_FALSE(KeyIsThere(tw::RootKeyFromName(c.mustNotExist.substr(0, cut)), c.mustNotExist.substr(cut + 1)))
                << c.mustNotExist << " was written";
            remove(c.mustNotExist);
        }
        const bool restored = c.expected == R::Restored;
        // A refusal must leave the held copy in the folder, since it may be the last one. Only a
        // completed restore uses it up.
        EXPECT_EQ(tw::IsFile(program.Path("Quarantine\\held.reg")), !restored) << "held until put back";
        if (restored) {
            tw::RegKey key;
            std::string value;
            // The root is fixed here and cut from the record, which fits because the one case
            // expected to be restored lies under HKEY_CURRENT_USER.
            ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, c.record.substr(c.record.find('\\') + 1).c_str()));
            EXPECT_EQ(key.QueryString("Debugger", value), ERROR_SUCCESS);
            EXPECT_EQ(value, "c:\\evil.exe");
        }
    }
    // The last case restores this key and names nothing in mustNotExist, so the loop does not
    // clean it up.
    remove(good);
}

namespace {

// Sorted so that a comparison does not depend on the order in which the store lists its sections.
std::vector<std::string> NamesOf(const std::vector<tw::TQuarantineEntry>& entries) {
    std::vector<std::string> names;
    for (const tw::TQuarantineEntry& e : entries) names.push_back(e.Name);
    std::sort(names.begin(), names.end());
    return names;
}

// Asks the store again at each call, so it shows the index as it stands after whatever the test
// did last.
std::vector<std::string> HeldNames(const tw::TQuarantineStore& store) { return NamesOf(store.Entries()); }

}  // namespace

// What a kill between writing the records and moving the files (or writing
// the keys' copies) leaves, cleared at the next start: records of nothing
// whose originals are in place go, with their part-written copies; records
// of what is gone stay ("Unavailable"); what is held or nobody's stays.
TEST(QuarantineSettle, RecordsOfNothingAndPartWrittenCopiesGoAtStart) {
    twtest::TempDir program;
    const std::string key = "Software\\Classes\\CLSID\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D4}";
    // This key, ending in D4, really exists, so its record describes a move that never happened
    // and should go. The one ending in D5 is never created, so its record has to stay.
    twtest::TestKey planted(HKEY_CURRENT_USER, key);
    ASSERT_TRUE(planted.Add());
    CreateDirectoryA(program.Path("a").c_str(), nullptr);
    CreateDirectoryA(program.Path("Quarantine").c_str(), nullptr);
    const std::string a = program.Path("a");
    // These two are still in the folder their records name. Of the others, gone.exe is in neither
    // place and held.exe only in the quarantine, so the four records cover the ways a move can
    // have been left.
    twtest::WriteFile(program.Path("a\\inplace.exe"), "still where it was");
    twtest::WriteFile(program.Path("a\\copying.exe"), "still where it was");
    twtest::WriteFile(program.Path("Quarantine\\copying.exe.tw-part"), "half a co");
    twtest::WriteFile(program.Path("Quarantine\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D4}.reg.tmp"), "REGEDIT4\r\n[HK");
    twtest::WriteFile(program.Path("Quarantine\\held.exe"), "held");
    // The finished held.exe must survive although the part-written copy beside it goes. The suffix
    // decides together with the record it belongs to.
    twtest::WriteFile(program.Path("Quarantine\\held.exe.tw-part"), "a part of a held name");
    twtest::WriteFile(program.Path("Quarantine\\nobodys.tmp"), "no record names it");
    twtest::WriteFile(program.Path("Quarantine\\name"), "held");
    // By its ending this could be a part-written copy of "name", but it has a record of its own.
    // Clearing by suffix alone would delete a held object.
    twtest::WriteFile(program.Path("Quarantine\\name.tmp"), "a held file of that name");
    twtest::WriteFile(program.Path("Quarantine.ini"),
                      "[Files]\r\ninplace.exe=" + a + "\r\ncopying.exe=" + a + "\r\ngone.exe=" + a +
                          "\r\nheld.exe=" + a + "\r\nname=" + a + "\r\nname.tmp=" + a + "\r\n\r\n[Keys]\r\n"
                          "{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D4}.reg=HKEY_CURRENT_USER\\" + key +
                          "\r\n{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D5}.reg=HKEY_CURRENT_USER\\Software\\Classes\\"
                          "CLSID\\{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D5}\r\n");
    tw::TQuarantineStore store(program.Dir());
    const std::vector<std::string> left = NamesOf(store.Settle());
    // Missing from the list are inplace.exe, copying.exe and the D4 key, whose originals are in
    // place. The key's name comes last because a brace sorts after the lower-case letters.
    EXPECT_EQ(left, (std::vector<std::string>{"gone.exe", "held.exe", "name", "name.tmp",
                                              "{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D5}.reg"}));
    EXPECT_EQ(HeldNames(store), left) << "the entries it returns are the index as it left it";
    for (const char* gone : {"copying.exe.tw-part", "{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0D4}.reg.tmp",
                             "held.exe.tw-part"})
        EXPECT_FALSE(tw::IsFile(program.Path(std::string("Quarantine\\") + gone))) << gone;
    for (const char* stays : {"held.exe", "nobodys.tmp", "name", "name.tmp"})
        EXPECT_TRUE(tw::IsFile(program.Path(std::string("Quarantine\\") + stays))) << stays;
    // Dropping a record must not touch the original it names.
    EXPECT_EQ(twtest::ReadFile(program.Path("a\\inplace.exe")), "still where it was");
    tw::RegKey there;
    EXPECT_TRUE(there.Open(HKEY_CURRENT_USER, key.c_str())) << "the key is where it was";
}

// When an object went in, as the index records it beside its other
// records: written at the put, read back at the next start, dropped with
// the object. [Files] stays as it has always been written.
TEST(QuarantineDates, RecordedWithThePutAndReadBack) {
    twtest::TempDir program;
    CreateDirectoryA(program.Path("a").c_str(), nullptr);
    twtest::WriteFile(program.Path("a\\evil.exe"), "twelve bytes");
    tw::TQuarantineStore store(program.Dir());
    // PutFiles takes the list by reference and writes each outcome back into its element, so
    // result and entry are read from the same vector afterwards.
    std::vector<tw::TQuarantineStore::TFilePut> puts(1);
    puts[0].path = program.Path("a\\evil.exe");
    // Taken before the put as a lower bound. A put at 10:00:00.7 may be stamped 10:00:00, hence
    // the allowance of one second below, written as a fraction of a day.
    const double before = tw::NowDateTime();
    store.PutFiles(puts, true);
    ASSERT_EQ(puts[0].result, tw::TQuarantineStore::PutResult::Moved);
    ASSERT_TRUE(puts[0].entry.HeldAt);
    // To the second, as the index keeps it.
    EXPECT_GE(*puts[0].entry.HeldAt, before - 1.0 / 86400);
    const std::string index = twtest::ReadFile(program.Path("Quarantine.ini"));
    // Compares everything up to and including the first blank line, the 4 being the length of the
    // two line ends. Any extra line in [Files] would make it differ.
    EXPECT_EQ(index.substr(0, index.find("\r\n\r\n") + 4), "[Files]\r\nevil.exe=" + program.Path("a") + "\r\n\r\n");
    EXPECT_NE(index.find("\r\n[Dates]\r\nevil.exe=" + tw::StampText(*puts[0].entry.HeldAt) + "\r\n"),
              std::string::npos)
        << index;
    const std::vector<tw::TQuarantineEntry> read = store.Entries();
    ASSERT_EQ(read.size(), 1u);
    // Compared for exact equality, so the entry handed back by the put must already carry the time
    // as the index text gives it, without a fraction of a second.
    EXPECT_EQ(read[0].HeldAt, puts[0].entry.HeldAt);
    const tw::THeldSize size = store.SizeOf(read[0]);
    EXPECT_EQ(size.unit, tw::THeldSize::Unit::Bytes);
    EXPECT_EQ(size.amount, 12);
    bool indexFailed = false;
    // Empty returns the entries it could not remove, so an empty result means success.
    EXPECT_TRUE(store.Empty(read, indexFailed).empty());
    // The index file goes with its last record. A date line left behind would have kept it.
    EXPECT_FALSE(tw::IsFile(program.Path("Quarantine.ini"))) << "its date went with it";
}

// The dates an index may hold: the form the program writes reads back;
// an index written before there were dates, and anything else anyone
// might write there, gives no date, never a wrong one.
TEST(QuarantineDates, OnlyTheWrittenFormReads) {
    struct Case {
        const char* name;
        std::string dates;  // the [Dates] section's lines, or none
        std::optional<tw::CivilTime> expected;
    };
    // The name is matched without regard to case. The lower limit is exact: the first second of
    // 1601 reads and the second before it does not. The sign and the blank each replace a digit
    // and keep the text 19 characters long, so checking length and separators alone would let them
    // through.
    const Case cases[] = {
        {"the form written", "evil.exe=2026-12-20 06:22:49", tw::CivilTime{2026, 12, 20, 6, 22, 49, 0}},
        {"the name in other letters", "EVIL.EXE=2026-12-20 06:22:49", tw::CivilTime{2026, 12, 20, 6, 22, 49, 0}},
        {"the first Windows shows", "evil.exe=1601-01-01 00:00:00", tw::CivilTime{1601, 1, 1, 0, 0, 0, 0}},
        {"an index from before dates", "", std::nullopt},
        {"a date for another name", "other.exe=2026-12-20 06:22:49", std::nullopt},
        {"no date at all", "evil.exe=", std::nullopt},
        {"the locale's form", "evil.exe=20/12/2026 06:22:49", std::nullopt},
        {"a date-time number", "evil.exe=46376.25", std::nullopt},
        {"a day no month has", "evil.exe=2026-02-30 10:00:00", std::nullopt},
        {"month 13", "evil.exe=2026-13-01 10:00:00", std::nullopt},
        {"hour 24", "evil.exe=2026-12-20 24:00:00", std::nullopt},
        {"second 60", "evil.exe=2026-12-20 23:59:60", std::nullopt},
        {"before the dates Windows shows", "evil.exe=1600-12-31 23:59:59", std::nullopt},
        {"a sign", "evil.exe=-026-12-20 06:22:49", std::nullopt},
        {"blanks in the digits", "evil.exe=2026-12-20  6:22:49", std::nullopt},
        {"more after it", "evil.exe=2026-12-20 06:22:49 or so", std::nullopt},
        {"a line cut short", "evil.exe=2026-12-20 06:22", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        twtest::TempDir program;
        CreateDirectoryA(program.Path("Quarantine").c_str(), nullptr);
        twtest::WriteFile(program.Path("Quarantine\\evil.exe"), "held");
        // An empty list leaves out the section header as well, which is how an index without dates
        // looks.
        twtest::WriteFile(program.Path("Quarantine.ini"), "[Files]\r\nevil.exe=" + program.Path("a") + "\r\n" +
                                                              (c.dates.empty() ? "" : "[Dates]\r\n" + c.dates + "\r\n"));
        const std::vector<tw::TQuarantineEntry> read = tw::TQuarantineStore(program.Dir()).Entries();
        ASSERT_EQ(read.size(), 1u) << "a date is no object";
        // Stops here on a mismatch, because the comparison below dereferences the date.
        ASSERT_EQ(read[0].HeldAt.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_DOUBLE_EQ(*read[0].HeldAt, tw::EncodeDateTime(*c.expected));
        }
    }
}

// One object deleted for good, as Delete on the Quarantine page does it
// (the store's Empty of that one entry), and its size, from names an
// index may hold: only a plain name inside the folder is deleted or read;
// a name that leads anywhere else touches nothing and tells no size.
TEST(QuarantineDelete, OnlyAPlainHeldNameIsDeletedOrMeasured) {
    using Unit = tw::THeldSize::Unit;
    struct Case {
        const char* name;
        // "=A" and "OUTSIDE" are placeholders, filled in once the temporary folder of the case is
        // known.
        std::string record;  // a line of [Files], or sections after it
        bool dropped;        // its record gone after the delete
        Unit unit;           // the size told before it
        long long amount;
    };
    // A name leading out of the folder loses its record, while the file it points to stays. Only
    // the folder standing where a file should be keeps its record, because the object itself is
    // still there. The key's copy counts 3 values over its two keys, and the value's copy counts
    // as 1 although its file holds just the word "held".
    const Case cases[] = {
        {"a held file", "held.exe=A", true, Unit::Bytes, 4},
        {"a held file that is missing", "missing.exe=A", true, Unit::Unknown, 0},
        {"a climb out of the folder", "..\\outside.txt=A", true, Unit::Unknown, 0},
        {"a climb the other way", "../outside.txt=A", true, Unit::Unknown, 0},
        {"a folder's file", "a\\inside.txt=A", true, Unit::Unknown, 0},
        {"a full path", "OUTSIDE=A", true, Unit::Unknown, 0},
        {"a drive's own folder", "C:outside.txt=A", true, Unit::Unknown, 0},
        {"a device", "CON=A", true, Unit::Unknown, 0},
        {"the folder above", "..=A", true, Unit::Unknown, 0},
        {"a folder in a file's place", "dir.exe=A", false, Unit::Unknown, 0},
        {"a key's copy", "[Keys]\r\nkey.reg=HKEY_CLASSES_ROOT\\CLSID\\{00000000-7A12-4C11-9E0F-5A4E57A1C0DE}", true,
         Unit::Values, 3},
        {"a key's copy that does not read", "[Keys]\r\nbad.reg=HKEY_CLASSES_ROOT\\CLSID\\x", true, Unit::Unknown, 0},
        {"a value's copy", "[Values]\r\nvalue.reg=HKEY_CURRENT_USER\\Software\\x\r\n[ValueNames]\r\nvalue.reg=v", true,
         Unit::Values, 1},
        {"a copy of a whole file", "[Copies]\r\nhosts=C:\\hosts\r\n[CopySums]\r\nhosts=" + std::string(32, '0'), true,
         Unit::Bytes, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        twtest::TempDir program;
        CreateDirectoryA(program.Path("a").c_str(), nullptr);
        CreateDirectoryA(program.Path("Quarantine").c_str(), nullptr);
        CreateDirectoryA(program.Path("Quarantine\\dir.exe").c_str(), nullptr);
        for (const char* keep : {"outside.txt", "a\\inside.txt", "Quarantine\\other.exe"})
            twtest::WriteFile(program.Path(keep), "keep");
        for (const char* held : {"held.exe", "hosts", "value.reg"})
            twtest::WriteFile(program.Path(std::string("Quarantine\\") + held), "held");
        twtest::WriteFile(program.Path("Quarantine\\key.reg"),
                          "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID\\{00000000-7A12-4C11-9E0F-5A4E57A1C0DE}]\r\n@=\"x\"\r\n"
                          "\"a\"=\"1\"\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID\\{00000000-7A12-4C11-9E0F-5A4E57A1C0DE}\\sub]\r\n"
                          "\"b\"=dword:00000001\r\n\r\n");
        twtest::WriteFile(program.Path("Quarantine\\bad.reg"), "not a registry file");
        std::string record = c.record;
        // Replaces the first occurrence only and leaves a record without the placeholder as it is.
        // The match is case-sensitive, so OUTSIDE does not hit the outside.txt of other cases.
        const auto put = [&record](const std::string& from, const std::string& to) {
            const size_t at = record.find(from);
            if (at != std::string::npos) record.replace(at, from.size(), to);
        };
        put("=A", "=" + program.Path("a"));
        put("OUTSIDE", program.Path("outside.txt"));
        // Beside it, another object that must stay as it is.
        twtest::WriteFile(program.Path("Quarantine.ini"),
                          "[Files]\r\nother.exe=" + program.Path("a") + "\r\n" + record + "\r\n");
        tw::TQuarantineStore store(program.Dir());
        const std::vector<tw::TQuarantineEntry> entries = store.Entries();
        ASSERT_EQ(entries.size(), 2u);
        // The order of the entries is not assumed. With exactly two of them, the one that is not
        // other.exe is the one under test.
        const tw::TQuarantineEntry& entry = entries[0].Name == "other.exe" ? entries[1] : entries[0];
        // Measured before the delete, since afterwards there is no file left to measure.
        const tw::THeldSize size = store.SizeOf(entry);
        EXPECT_EQ(size.unit, c.unit);
        if (c.unit != Unit::Unknown) {
            EXPECT_EQ(size.amount, c.amount);
        }
        bool indexFailed = false;
        EXPECT_EQ(store.Empty({entry}, indexFailed).empty(), c.dropped);
        // An object that could not be deleted is reported through the returned list. The flag is
        // about writing the index, so it stays false for the folder case too.
        EXPECT_FALSE(indexFailed);
        const std::vector<std::string> left = HeldNames(store);
        EXPECT_EQ(left.size(), c.dropped ? 1u : 2u);
        EXPECT_NE(std::find(left.begin(), left.end(), "other.exe"), left.end());
        // Checked by content and after each case, so neither a deletion nor an overwrite outside
        // the named object goes unnoticed.
        for (const char* keep : {"outside.txt", "a\\inside.txt", "Quarantine\\other.exe"})
            EXPECT_EQ(twtest::ReadFile(program.Path(keep)), "keep") << keep;
        EXPECT_TRUE(std::filesystem::is_directory(program.Path("Quarantine\\dir.exe")));
        if (c.unit != Unit::Unknown) {
            EXPECT_FALSE(tw::IsFile(program.Path("Quarantine\\" + entry.Name)));
        }
    }
}
