// The system check's fixes and their undo, on the Wine registry and real
// files: every kind of place held whole and put back byte for byte, a fix
// only of what the check saw, a restore only into the check's places and
// never over what is there since.
#include "CheckFixSupport.h"
#include "TestSupport.h"
#include "base/Md5.h"
#include "check/CheckFix.h"
#include "check/HostsPath_win.h"
#include "quarantine/QuarantineStore.h"
#include "sys/SystemFolders.h"
#include "win/RegKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twtest {
namespace {

using tw::TCheckFixResult;
using R = tw::TQuarantineStore::RestoreResult;
// Plants registry values, keys and files, has FixCheckEntries fix them into a quarantine store,
// then restores them and compares the bytes. The tests that run a fix build the entry from what
// the check would have seen, look at the result and the held record, and only then call Restore.
// The entry's text must match what is stored when the fix runs, so the order of planting, listing
// and changing decides the result. The registry and the hosts file outlive a test, so the tests
// clean up or put back what they touch, while each store lives in its own temporary folder.
constexpr char kHkcu[] = "HKEY_CURRENT_USER";
constexpr char kHklm[] = "HKEY_LOCAL_MACHINE";
// A name no code page holds whole: Chinese, Cyrillic and Greek together.
const std::string kForeignName = tw::Utf8OfWide(L"Tarnwick \x4E2D\x6587 \x0436\x0443\x043A \x03A9");

// Gives the records by value, so one picked from the list can still be passed to Restore and
// looked at after the store has dropped it.
std::vector<tw::TQuarantineEntry> Held(const tw::TQuarantineStore& store) { return store.Entries(); }

// What is in the Run key under name: its type and bytes, or nothing.
struct Stored {
    // Tells a value that is absent from one stored with no bytes, as bytes is empty for both.
    bool there = false;
    DWORD type = 0;
    std::string bytes;
};
// Reads from whichever key is given, not just Run. The type and bytes mean something only while
// there is true, because ReadValueBytes may return before it fills them.
Stored StoredAt(HKEY root, const std::string& path, const std::string& name) {
    Stored s;
    s.there = ReadValueBytes(root, path, name, s.type, s.bytes);
    return s;
}

// The value goes through the whole round under a name that mixes three scripts. A step that used
// the narrow registry calls would lose letters of that name and then look for a value that does
// not exist.
TEST(CheckFixValues, EachTypeIsHeldRemovedAndRestoredByteForByte) {
    struct Case {
        const char* name;
        DWORD type;
        // The exact bytes to store, with terminators written out, so that a NUL dropped or added
        // on the way through the held copy fails the comparison.
        std::string bytes;
        std::string text;  // what the lister shows and the fix compares
    };
    // The text types are UTF-16, two bytes a character, and the counts are needed because a plain
    // literal would stop at its first NUL. The first row has 23 characters of text and a count of
    // 25, so it ends in two NULs, and the listed text shows neither. The number is stored low byte
    // first: 2A 00 00 01 is 0x0100002A, which is 16777258. The row with several texts is listed
    // with a blank where a NUL parts them.
    const Case cases[] = {
        {"a text", REG_SZ, WideBytes(std::wstring(L"C:\\pest\\run.exe /silent\0", 25)), "C:\\pest\\run.exe /silent"},
        {"a text with variables", REG_EXPAND_SZ, WideBytes(std::wstring(L"%windir%\\p.exe\0", 15)),
         "%windir%\\p.exe"},
        {"a text without its terminator", REG_SZ, WideBytes(L"C:\\p.exe"), "C:\\p.exe"},
        {"a number", REG_DWORD, std::string("\x2A\x00\x00\x01", 4), "16777258"},
        {"several texts", REG_MULTI_SZ, WideBytes(std::wstring(L"a.exe\0b c.exe\0\0", 15)), "a.exe b c.exe"},
        {"bytes", REG_BINARY, std::string("\x01\xAB\xFF\x00", 4), "01abff00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetValueBytes(HKEY_CURRENT_USER, kRunKey, kForeignName, c.type, c.bytes));
        // A new folder and store for each row, so the count of one held record below speaks for
        // this row alone.
        TempDir program;
        tw::TQuarantineStore store(program.Dir());
        // Must come after the value is planted, since ValueEntry reads the registry to fill the
        // entry's data. An entry made earlier would carry other text and the fix would answer
        // Changed or Missing.
        tw::TCheckEntry entry = ValueEntry(kHkcu, HKEY_CURRENT_USER, kRunKey, kForeignName);
        EXPECT_EQ(entry.data, c.text);
        EXPECT_EQ(tw::FixCheckEntries(store, {entry}), std::vector<TCheckFixResult>{TCheckFixResult::Fixed});
        EXPECT_FALSE(StoredAt(HKEY_CURRENT_USER, kRunKey, kForeignName).there);

        // The record has to name the place in full, root and key path joined, because Restore is
        // given nothing else to find its way back.
        const auto held = Held(store);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].kind, tw::TQuarantineEntry::Kind::Value);
        EXPECT_EQ(held[0].ValueName, kForeignName);
        EXPECT_EQ(held[0].KeyPath, std::string(kHkcu) + "\\" + kRunKey);
        EXPECT_EQ(store.Restore(held[0]), R::Restored);
        const Stored back = StoredAt(HKEY_CURRENT_USER, kRunKey, kForeignName);
        EXPECT_TRUE(back.there);
        EXPECT_EQ(back.type, c.type);
        EXPECT_EQ(back.bytes, c.bytes);
        // A restore that succeeds also takes the record out of the store. One that is refused
        // leaves it there, as the tests with R::Exists show.
        EXPECT_TRUE(Held(store).empty());
        DeleteValue(HKEY_CURRENT_USER, kRunKey, kForeignName);
    }
}

// The log-on's shell is set back to the system's own, never deleted (a
// log-on with no shell is a black screen), and put back only while it is
// still what the fix wrote.
TEST(CheckFixValues, WinlogonShellIsResetAndRestored) {
    const std::string winlogon = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
    // Taken before anything is planted, because this is a real setting of the system the test runs
    // on and the end of the test puts it back.
    const Stored before = StoredAt(HKEY_LOCAL_MACHINE, winlogon, "Shell");
    const std::string hijacked = WideBytes(std::wstring(L"explorer.exe C:\\pest\\shell.exe\0", 32));
    ASSERT_TRUE(SetValueBytes(HKEY_LOCAL_MACHINE, winlogon, "Shell", REG_SZ, hijacked));
    {
        SCOPED_TRACE("asked to delete it");
        TempDir program;
        tw::TQuarantineStore store(program.Dir());
        // ValueEntry asks for Remove, which this place does not allow. The result is NotFixable,
        // and the two checks after it show that a refused fix neither touches the value nor leaves
        // a record behind.
        EXPECT_EQ(tw::FixCheckEntries(store, {ValueEntry(kHklm, HKEY_LOCAL_MACHINE, winlogon, "Shell")}),
                  std::vector<TCheckFixResult>{TCheckFixResult::NotFixable});
        EXPECT_EQ(StoredAt(HKEY_LOCAL_MACHINE, winlogon, "Shell").bytes, hijacked);
        EXPECT_TRUE(Held(store).empty());
    }
    // Both rounds start from the hijacked value. The round that expects a refusal therefore plants
    // it again at its end, or the second one would list and reset other.exe instead.
    for (const bool changedSince : {true, false}) {
        SCOPED_TRACE(changedSince ? "set again since" : "as the fix left it");
        TempDir program;
        tw::TQuarantineStore store(program.Dir());
        tw::TCheckEntry entry = ValueEntry(kHklm, HKEY_LOCAL_MACHINE, winlogon, "Shell");
        // The reset is described on the entry itself, its text without a terminator. The fix adds
        // that: 12 characters of explorer.exe become 13 stored, or 26 bytes, as the comparison of
        // reset.bytes expects.
        entry.fix = tw::TCheckFix::Reset;
        entry.resetType = REG_SZ;
        entry.resetData = "explorer.exe";
        EXPECT_EQ(tw::FixCheckEntries(store, {entry}), std::vector<TCheckFixResult>{TCheckFixResult::Fixed});
        const Stored reset = StoredAt(HKEY_LOCAL_MACHINE, winlogon, "Shell");
        EXPECT_EQ(reset.type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(reset.bytes, WideBytes(std::wstring(L"explorer.exe\0", 13)));
        const auto held = Held(store);
        ASSERT_EQ(held.size(), 1u);
        const std::string other = WideBytes(std::wstring(L"other.exe\0", 10));
        if (changedSince) {
            ASSERT_TRUE(SetValueBytes(HKEY_LOCAL_MACHINE, winlogon, "Shell", REG_SZ, other));
            // The value is no longer explorer.exe, so putting the old one back would destroy a
            // later choice. Exists is the answer, the later value stays, and the record is kept so
            // that nothing held is lost.
            EXPECT_EQ(store.Restore(held[0]), R::Exists);
            EXPECT_EQ(StoredAt(HKEY_LOCAL_MACHINE, winlogon, "Shell").bytes, other);
            EXPECT_EQ(Held(store).size(), 1u);
            ASSERT_TRUE(SetValueBytes(HKEY_LOCAL_MACHINE, winlogon, "Shell", REG_SZ, hijacked));
        } else {
            EXPECT_EQ(store.Restore(held[0]), R::Restored);
            EXPECT_EQ(StoredAt(HKEY_LOCAL_MACHINE, winlogon, "Shell").bytes, hijacked);
        }
    }
    // Puts back the type along with the bytes. A value that was absent at the start is deleted,
    // not written empty, because an empty Shell is not the same as none.
    if (before.there)
        SetValueBytes(HKEY_LOCAL_MACHINE, winlogon, "Shell", before.type, before.bytes);
    else
        DeleteValue(HKEY_LOCAL_MACHINE, winlogon, "Shell");
}

// What the fix gives when the value is not what the check saw, and what a
// restore gives when the place is taken again.
TEST(CheckFixValues, OnlyWhatTheCheckSawIsFixedAndNothingIsWrittenOver) {
    const std::string name = "TarnwickFixTest";
    // Both texts are 13 characters and a NUL, of the same type, so only the content tells them
    // apart and a comparison by size or type would not notice the change.
    const std::string seen = WideBytes(std::wstring(L"C:\\pest\\a.exe\0", 14));
    const std::string later = WideBytes(std::wstring(L"C:\\good\\b.exe\0", 14));
    struct Case {
        const char* name;
        tw::TCheckFix fix;
        bool changedBeforeFix;  // the value holds other data than the entry
        bool goneBeforeFix;
        TCheckFixResult expected;
    };
    // In the first two rows the registry moves on after the entry was made. In the third it does
    // not, and the entry's fix of None alone stops the work.
    const Case cases[] = {
        {"changed after the check", tw::TCheckFix::Remove, true, false, TCheckFixResult::Changed},
        {"gone after the check", tw::TCheckFix::Remove, false, true, TCheckFixResult::Missing},
        {"listed only", tw::TCheckFix::None, false, false, TCheckFixResult::NotFixable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir program;
        tw::TQuarantineStore store(program.Dir());
        ASSERT_TRUE(SetValueBytes(HKEY_CURRENT_USER, kRunKey, name, REG_SZ, seen));
        tw::TCheckEntry entry = ValueEntry(kHkcu, HKEY_CURRENT_USER, kRunKey, name);
        entry.fix = c.fix;
        // These changes must fall between making the entry and running the fix. Made before
        // ValueEntry, they would be part of what the entry saw, and the first row would end in
        // Fixed.
        if (c.changedBeforeFix) SetValueBytes(HKEY_CURRENT_USER, kRunKey, name, REG_SZ, later);
        if (c.goneBeforeFix) DeleteValue(HKEY_CURRENT_USER, kRunKey, name);
        EXPECT_EQ(tw::FixCheckEntries(store, {entry}), std::vector<TCheckFixResult>{c.expected});
        // None of these rows may leave a held record: a copy kept without a fix would later offer
        // to restore something that was never taken away.
        EXPECT_TRUE(Held(store).empty());
        if (!c.goneBeforeFix) {
            EXPECT_EQ(StoredAt(HKEY_CURRENT_USER, kRunKey, name).bytes, c.changedBeforeFix ? later : seen);
        }
        DeleteValue(HKEY_CURRENT_USER, kRunKey, name);
    }

    SCOPED_TRACE("a value of that name back since the fix");
    TempDir program;
    tw::TQuarantineStore store(program.Dir());
    ASSERT_TRUE(SetValueBytes(HKEY_CURRENT_USER, kRunKey, name, REG_SZ, seen));
    EXPECT_EQ(tw::FixCheckEntries(store, {ValueEntry(kHkcu, HKEY_CURRENT_USER, kRunKey, name)}),
              std::vector<TCheckFixResult>{TCheckFixResult::Fixed});
    // The fix removed the value, so this plants a new one under the same name. Restore has to look
    // at the place again when it is called and cannot rely on having emptied it.
    ASSERT_TRUE(SetValueBytes(HKEY_CURRENT_USER, kRunKey, name, REG_SZ, later));
    const auto held = Held(store);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(store.Restore(held[0]), R::Exists);
    EXPECT_EQ(StoredAt(HKEY_CURRENT_USER, kRunKey, name).bytes, later);
    EXPECT_EQ(Held(store).size(), 1u);
    DeleteValue(HKEY_CURRENT_USER, kRunKey, name);
}

// For an entry of kind Key the whole key is taken, not one value in it, so the entry carries a key
// path and no value name.
TEST(CheckFixKeys, ABrowserHelperObjectIsHeldWholeAndRestored) {
    const std::string bho = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\"
                            "{7A3D5E10-7C1B-4E0B-9A57-5E2C0FFEE0F1}";
    TestKey key(HKEY_LOCAL_MACHINE, bho);
    ASSERT_TRUE(key.Add());
    // Puts something inside the key. Without it a restore that only created an empty key again
    // would pass.
    ASSERT_TRUE(SetValueBytes(HKEY_LOCAL_MACHINE, bho, "NoExplorer", REG_SZ, WideBytes(std::wstring(L"1\0", 2))));
    TempDir program;
    tw::TQuarantineStore store(program.Dir());
    tw::TCheckEntry entry;
    entry.placeKind = tw::TCheckPlaceKind::Key;
    entry.rootName = kHklm;
    entry.keyPath = bho;
    entry.fix = tw::TCheckFix::Remove;
    EXPECT_EQ(tw::FixCheckEntries(store, {entry}), std::vector<TCheckFixResult>{TCheckFixResult::Fixed});
    EXPECT_FALSE(tw::RegKey().Open(HKEY_LOCAL_MACHINE, bho.c_str()));
    const auto held = Held(store);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(store.Restore(held[0]), R::Restored);
    // Reading the value back shows two things at once: the key exists again, and its content came
    // with it.
    const Stored back = StoredAt(HKEY_LOCAL_MACHINE, bho, "NoExplorer");
    EXPECT_EQ(back.bytes, WideBytes(std::wstring(L"1\0", 2)));
}

TEST(CheckFixFiles, AStartupShortcutIsHeldAndRestored) {
    TempDir startup, program;
    const std::string shortcut = startup.Path("Pest helper.lnk");
    // The bytes hold NULs, a CR LF pair and 0xFF, which a copy made as a C string or in text mode
    // would cut short or alter. The count of 25 keeps the NULs that a plain literal would end at.
    const std::string bytes("L\0\0\0\x01\x14\x02\0shortcut bytes\r\n\xFF", 25);
    WriteFile(shortcut, bytes);
    tw::TQuarantineStore store(program.Dir());
    tw::TCheckEntry entry;
    entry.group = tw::TCheckGroup::StartupFolder;
    entry.placeKind = tw::TCheckPlaceKind::File;
    entry.file = shortcut;
    entry.fix = tw::TCheckFix::Remove;
    EXPECT_EQ(tw::FixCheckEntries(store, {entry}), std::vector<TCheckFixResult>{TCheckFixResult::Fixed});
    // The shortcut must be gone from its folder, not just copied, since a shortcut left there
    // would still be started.
    EXPECT_EQ(GetFileAttributesA(shortcut.c_str()), INVALID_FILE_ATTRIBUTES);
    const auto held = Held(store);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(store.Restore(held[0]), R::Restored);
    EXPECT_EQ(ReadFile(shortcut), bytes);
}

// The hosts file where the system reads it, kept and put back as it was.
class CheckFixHosts : public ::testing::Test {
protected:
    // Remembers whether the file existed as well as its bytes, because an absent file and an empty
    // one both leave before_ empty.
    void SetUp() override {
        path_ = tw::HostsFilePath();
        ASSERT_FALSE(path_.empty());
        had_ = GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (had_) before_ = ReadFile(path_);
    }
    // The restoring is done here and not at the end of each test because the framework runs
    // TearDown even when an ASSERT has left the test body early.
    void TearDown() override {
        if (had_)
            WriteFile(path_, before_);
        else
            DeleteFileA(path_.c_str());
    }
    // Builds the entry for one line of the hosts file. Lines count from 1, and the text goes along
    // in name so that the fix can tell whether that line still reads as it did.
    tw::TCheckEntry Line(size_t line, const std::string& text) const {
        tw::TCheckEntry e;
        e.group = tw::TCheckGroup::Hosts;
        e.placeKind = tw::TCheckPlaceKind::FileLine;
        e.file = path_;
        e.line = line;
        e.name = text;
        e.fix = tw::TCheckFix::Remove;
        return e;
    }
    std::string path_, before_;
    bool had_ = false;
};

TEST_F(CheckFixHosts, TwoLinesGoInOneRewriteAndComeBackWithTheFileWhole) {
    // Six lines, the last with no line break after it, so the comparison also shows whether a
    // rewrite adds one.
    const std::string hosts =
        "127.0.0.1 localhost\r\n1.2.3.4 search.example\r\n# a comment\r\n5.6.7.8 www.bank.example\r\n"
        "::1 localhost\r\n9.9.9.9 last.example";
    WriteFile(path_, hosts);
    TempDir program;
    tw::TQuarantineStore store(program.Dir());
    const std::vector<tw::TCheckEntry> entries = {Line(2, "1.2.3.4 search.example"),
                                                  Line(4, "5.6.7.8 www.bank.example"),
                                                  Line(6, "9.9.9.9 elsewhere.example")};
    // The results stand in the order of the entries. The parentheses around the expected vector
    // keep the macro from taking the commas within the braces as its own.
    EXPECT_EQ(tw::FixCheckEntries(store, entries),
              (std::vector<TCheckFixResult>{TCheckFixResult::Fixed, TCheckFixResult::Fixed, TCheckFixResult::Changed}));
    EXPECT_EQ(ReadFile(path_), "127.0.0.1 localhost\r\n# a comment\r\n::1 localhost\r\n9.9.9.9 last.example");
    const auto held = Held(store);
    // One record for two removed lines: what is held is the file as it was before the rewrite, so
    // a single restore brings both back.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].kind, tw::TQuarantineEntry::Kind::Copy);
    EXPECT_EQ(store.Restore(held[0]), R::Restored);
    EXPECT_EQ(ReadFile(path_), hosts);
    EXPECT_TRUE(Held(store).empty());
}

// The edit keeps what the fix left and adds a line of the user's, which writing the held copy back
// would lose. This hosts file uses bare line feeds, and the fix leaves them as they are.
TEST_F(CheckFixHosts, AFileEditedSinceTheFixIsNotWrittenOver) {
    WriteFile(path_, "127.0.0.1 localhost\n1.2.3.4 search.example\n");
    TempDir program;
    tw::TQuarantineStore store(program.Dir());
    EXPECT_EQ(tw::FixCheckEntries(store, {Line(2, "1.2.3.4 search.example")}),
              std::vector<TCheckFixResult>{TCheckFixResult::Fixed});
    EXPECT_EQ(ReadFile(path_), "127.0.0.1 localhost\n");
    const std::string edited = "127.0.0.1 localhost\n10.0.0.1 nas\n";
    WriteFile(path_, edited);
    const auto held = Held(store);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(store.Restore(held[0]), R::Exists);
    EXPECT_EQ(ReadFile(path_), edited);
    EXPECT_EQ(Held(store).size(), 1u);
}

// An index anyone can edit never makes Restore write a value or a file
// anywhere but the places the check fixes.
TEST(CheckFixRecords, RestoreRefusesPlacesOutsideTheChecksList) {
    // A debugger named under this key is started in place of the program, which makes it a place
    // where a restored value would do real harm.
    const std::string ifeo = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\"
                             "tarnwick-test.exe";
    const std::string run = std::string(kHkcu) + "\\" + kRunKey;
    const std::string library = tw::WindowsFolder() + "\\system32\\tarnwick-test.dll";
    const std::string libraryBytes = "MZ the system's own";
    // Stands in the real system folder, so a restore that ignored the list of places would visibly
    // replace it.
    WriteFile(library, libraryBytes);
    const std::string hostileValue = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + ifeo + "]\r\n\"Debugger\"=\"c:\\\\evil.exe\"\r\n\r\n";
    const std::string runValue = "REGEDIT4\r\n\r\n[" + run + "]\r\n\"TarnwickHostile\"=\"c:\\\\evil.exe\"\r\n\r\n";
    struct Case {
        const char* name;
        std::string index;
        std::string held;  // the held file's bytes
        R expected;
    };
    // Each index is well formed and points at a held file that exists, so the refusal has to come
    // from the place or the name. The Run row lies in an allowed place and fails later, with
    // Refused, because the index says TarnwickOther while the copy holds TarnwickHostile. The
    // library row gives the sum of the bytes now at that path, so a mismatch there is not what
    // stops it. The last row reaches the hosts file through a detour with .. and is turned down
    // for how the path is written.
    const Case cases[] = {
        {"a value record naming a debugger for a program",
         "[Values]\r\nheld.reg=HKEY_LOCAL_MACHINE\\" + ifeo + "\r\n[ValueNames]\r\nheld.reg=Debugger\r\n", hostileValue,
         R::NotAClassKey},
        {"a value of a place the check fixes only by other names",
         "[Values]\r\nheld.reg=HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\r\n"
         "[ValueNames]\r\nheld.reg=System\r\n",
         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon]\r\n"
         "\"System\"=\"c:\\\\evil.exe\"\r\n\r\n",
         R::NotAClassKey},
        {"a Run value whose copy names another value",
         "[Values]\r\nheld.reg=" + run + "\r\n[ValueNames]\r\nheld.reg=TarnwickOther\r\n", runValue, R::Refused},
        {"a copy record naming a system library",
         "[Copies]\r\nheld.reg=" + library + "\r\n[CopySums]\r\nheld.reg=" + tw::Md5Hex(libraryBytes) + "\r\n",
         "MZ evil", R::NotAClassKey},
        {"a copy record naming the hosts file by another way",
         "[Copies]\r\nheld.reg=" + tw::WindowsFolder() + "\\system32\\drivers\\..\\drivers\\etc\\hosts\r\n"
         "[CopySums]\r\nheld.reg=" + tw::Md5Hex("") + "\r\n",
         "1.2.3.4 bank.example\r\n", R::NotAClassKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the key before each row, so that finding it afterwards can only mean this row's
        // restore made it.
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, ifeo.c_str());
        TempDir program;
        CreateDirectoryA(program.Path("Quarantine").c_str(), nullptr);
        // The held file and the index are laid down by hand in the store's own layout before the
        // store is made, as if an earlier run had left them.
        WriteFile(program.Path("Quarantine\\held.reg"), c.held);
        WriteFile(program.Path("Quarantine.ini"), c.index);
        tw::TQuarantineStore store(program.Dir());
        const auto held = Held(store);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(store.Restore(held[0]), c.expected);
        // Checked after each row whatever its result, because a refusal that comes after a write
        // would still return the expected code.
        EXPECT_FALSE(tw::RegKey().Open(HKEY_LOCAL_MACHINE, ifeo.c_str()));
        EXPECT_FALSE(StoredAt(HKEY_CURRENT_USER, kRunKey, "TarnwickOther").there);
        EXPECT_EQ(ReadFile(library), libraryBytes);
    }
    DeleteFileA(library.c_str());
}

}  // namespace
}  // namespace twtest
