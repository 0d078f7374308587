// Repair and the quarantine with real files, the Wine registry and real
// processes: the findings are made here as a scan makes them, and the main
// window's own Repair, Restore and Empty act on them.
#include "UiTestSupport.h"

#include "base/FileIo.h"
#include "base/Locale.h"
#include "refdb/Lookup.h"
#include "win/RegKey.h"

#include <filesystem>
#include <fstream>

namespace twtest {
namespace {

using tw::TFinding;
using tw::TFindingKind;
using tw::TMainForm;

const char kPestDescription[] = "Tarnwick Test Pest (harmless test program)";
const char kReservedKey[] = "{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}";
// A class key of our own under CLSID, so nothing of the system's is touched.
const char kClassKey[] = "CLSID\\{00000000-7A12-4C11-9E0F-5A4E57A1C0DE}";

bool KeyExists(HKEY root, const std::string& path) {
    tw::RegKey key;
    return key.Open(root, path.c_str());
}

// The scan's finding for a file at path, as the file is now.
TFinding FileFinding(const std::string& path, const std::string& description = kPestDescription) {
    TFinding f;
    f.kind = TFindingKind::File;
    f.path = path;
    f.matched = std::string(tw::FileNamePart(path));
    f.checksum = tw::FileMd5(path);
    f.description = description;
    return f;
}

TFinding KeyFinding(const std::string& keyPath) {
    TFinding f;
    f.kind = TFindingKind::RegistryKey;
    f.rootName = "HKEY_CLASSES_ROOT";
    f.keyPath = keyPath;
    f.matched = kReservedKey;
    f.description = "Tarnwick Test Registry Key";
    return f;
}

// The value a delayed delete leaves for the next start.
std::string PendingDeletes() {
    tw::RegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager")) return {};
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::string data(size, '\0');
    RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                     &size);
    return data;
}

void ForgetPendingDeletes() {
    tw::RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", KEY_SET_VALUE))
        RegDeleteValueA(key.get(), "PendingFileRenameOperations");
}

class QuarantineTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        CopySampleDatabase();
        for (const char* d : {"a", "b", "c"}) fs::create_directories(program.FsPath() / d);
    }
    void TearDown() override {
        ForgetPendingDeletes();
        UiTest::TearDown();
    }
    TestKey classKey{HKEY_CLASSES_ROOT, kClassKey};  // gone before and after each test
    // A copy of the test pest, as a file finding of a scan reports it.
    TFinding PlantPest(const std::string& folder, const std::string& name = "TestPest.exe") {
        const std::string path = program.Path(folder + "\\" + name);
        CopyFileA((BuildBin() + "TestPest.exe").c_str(), path.c_str(), FALSE);
        return FileFinding(path);
    }
    std::string Held(const std::string& name) const { return program.Path("Quarantine\\" + name); }
    std::string Index() const { return ReadFile(program.Path("Quarantine.ini")); }
    // The index without the moments it records, which differ from run to run.
    std::string IndexWithoutDates() const {
        std::string index = Index();
        const size_t dates = index.find("[Dates]\r\n");
        if (dates != std::string::npos) index.erase(dates, index.find("\r\n\r\n", dates) + 4 - dates);
        return index;
    }
    void Repair(const std::vector<TFinding>& findings) {
        dialogs.boxes.clear();
        form->Repair().btnRepairClick(form->Handle(), findings);
    }
    tw::TListView& List() { return *form->QuarantinePage->Quarantine; }
    // The first row of this name (and location, when given).
    int RowOf(const std::string& name, const std::string& location = "") {
        for (int r = 0; r < List().Count(); ++r)
            if (List().ItemText(r, 0) == name && (location.empty() || List().ItemText(r, 2) == location)) return r;
        return -1;
    }
    // As the last held object's going leaves the quarantine: no row, no
    // index, no folder, nothing counted.
    void ExpectNothingHeld(TMainForm& f) {
        EXPECT_EQ(List().Count(), 0);
        EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine.ini"));
        EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine"));
        EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "0");
        EXPECT_EQ(f.QuarantinePage->lblQuarantine->Caption(), "There are currently no objects in quarantine.");
    }
    // Restores the first row of this name and location.
    void Restore(const std::string& name, const std::string& location = "") {
        dialogs.boxes.clear();
        const int r = RowOf(name, location);
        if (r < 0) {
            ADD_FAILURE() << name << " is not listed";
            return;
        }
        List().Select(r);
        form->Quarantine().btnRestoreClick();
    }
};

TEST_F(QuarantineTest, FourKindsWithAndWithoutQuarantine) {
    for (const bool quarantine : {true, false}) {
        SCOPED_TRACE(quarantine ? "quarantine" : "delete");
        Pests pests(program.Path("a\\TestPest.exe"));
        const TFinding file = PlantPest("a");
        pests.Start(2);
        WriteFile(program.Path("b\\user@tracker.txt"), "tarnwick-test-cookie\n");
        TFinding cookie = FileFinding(program.Path("b\\user@tracker.txt"), "Tarnwick Test Cookie");
        cookie.kind = TFindingKind::Cookie;
        const std::string keyPath = std::string(kClassKey) + "\\" + kReservedKey;
        tw::RegKey key;
        ASSERT_TRUE(key.Create(HKEY_CLASSES_ROOT, (keyPath + "\\Sub\\Deeper").c_str()));
        ASSERT_EQ(RegSetValueExA(key.get(), "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
        key.close();
        TFinding process;
        process.kind = TFindingKind::Process;
        process.path = pests.Exe();
        process.description = "Tarnwick Test Pest process";

        TMainForm& f = Start();
        f.SettingsPage->chkQuarantine->SetChecked(quarantine);
        Repair({process, cookie, file, KeyFinding(keyPath)});

        EXPECT_TRUE(pests.AllEnded()) << "the process ends before its file is handled";
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, keyPath));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kClassKey)) << "only the reported key goes";
        EXPECT_FALSE(tw::IsFile(program.Path("a\\TestPest.exe")));
        EXPECT_FALSE(tw::IsFile(program.Path("b\\user@tracker.txt")));
        // One summary, each kind by what became of it.
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, quarantine ? "Repair is done.\n\n1 process(es) ended.\n2 file(s) moved into "
                                                      "quarantine.\n1 registry key(s) saved into quarantine and deleted."
                                                    : "Repair is done.\n\n1 process(es) ended.\n2 file(s) deleted.\n1 "
                                                      "registry key(s) deleted.");
        EXPECT_EQ(dialogs.boxes[0].caption, "Repair");
        EXPECT_EQ(dialogs.boxes[0].flags, UINT(MB_OK | MB_ICONINFORMATION)) << "nothing to warn about";
        EXPECT_EQ(dialogs.boxes[0].owner, f.Handle());
        const tw::TQuarantinePage& page = *f.QuarantinePage;
        if (quarantine) {
            EXPECT_TRUE(tw::IsFile(Held("TestPest.exe")));
            EXPECT_TRUE(tw::IsFile(Held("user@tracker.txt")));
            EXPECT_TRUE(tw::IsFile(Held(std::string(kReservedKey) + ".reg")));
            EXPECT_EQ(IndexWithoutDates(), "[Files]\r\nuser@tracker.txt=" + program.Path("b") + "\r\nTestPest.exe=" +
                                   program.Path("a") + "\r\n\r\n[Keys]\r\n" + kReservedKey +
                                   ".reg=HKEY_CLASSES_ROOT\\" + keyPath + "\r\n\r\n");
            ASSERT_EQ(List().Count(), 3);
            const int pest = RowOf("TestPest.exe");
            ASSERT_GE(pest, 0);
            EXPECT_EQ(List().ItemText(pest, 1), std::string(kPestDescription) + "...");
            const int cookieRow = RowOf("user@tracker.txt");
            EXPECT_EQ(List().ItemText(cookieRow, 1), "Tarnwick Test Cookie");
            EXPECT_EQ(List().ItemText(cookieRow, 2), program.Path("b"));
            const int keyRow = RowOf(kReservedKey);
            ASSERT_GE(keyRow, 0);
            EXPECT_EQ(List().ItemText(keyRow, 2), std::string("HKEY_CLASSES_ROOT\\") + kClassKey);
            EXPECT_EQ(page.lblQuarantine->Caption(), "There are 3 object(s) in quarantine.");
            EXPECT_TRUE(page.btnEmpty->Enabled());
            EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "3");
            EXPECT_EQ(f.StatusPage->lblObjectsRemoved->Caption(), "0");

            // The key comes back whole, with its subkeys and values.
            Restore(kReservedKey);
            EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
            ASSERT_TRUE(key.Open(HKEY_CLASSES_ROOT, (keyPath + "\\Sub\\Deeper").c_str()));
            std::string value;
            EXPECT_EQ(key.QueryString("Value", value), ERROR_SUCCESS);
            EXPECT_EQ(value, "x");
            key.close();
            EXPECT_FALSE(tw::IsFile(Held(std::string(kReservedKey) + ".reg")));
            EXPECT_EQ(List().Count(), 2);
        } else {
            EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine"));
            EXPECT_EQ(List().Count(), 0);
            EXPECT_EQ(page.lblQuarantine->Caption(), "There are 0 object(s) in quarantine.");
            EXPECT_FALSE(page.btnEmpty->Enabled());
            EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "0");
            EXPECT_EQ(f.StatusPage->lblObjectsRemoved->Caption(), "3");
        }
        form.reset();
        fs::remove_all(program.FsPath() / "Quarantine");
        fs::remove(program.FsPath() / "Quarantine.ini");
        fs::remove(program.FsPath() / "Tarnwick.ini");
        SHDeleteKeyA(HKEY_CLASSES_ROOT, keyPath.c_str());
    }
}

TEST_F(QuarantineTest, NothingGoneIsNothingCounted) {
    for (const bool quarantine : {true, false}) {
        TMainForm& f = Start();
        f.SettingsPage->chkQuarantine->SetChecked(quarantine);
        // A key that is not there, and a file whose folder has gone since
        // the scan: neither is counted, nor worth a notice.
        TFinding gone = FileFinding(program.Path("gone\\TestPest.exe"));
        gone.checksum = "0123456789abcdef0123456789abcdef";
        Repair({KeyFinding(std::string("CLSID\\") + kReservedKey), gone});
        EXPECT_EQ(f.StatusPage->lblObjectsRemoved->Caption(), "0");
        EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "0");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Repair is done.\n\n1 file(s) already gone since the scan.\n1 registry key(s) "
                                         "already gone since the scan.");
        EXPECT_EQ(dialogs.boxes[0].caption, "Repair");
        form.reset();
    }
}

// A pest that drops copies of itself in several folders: all are held, and
// each goes back to its own folder under its own name.
TEST_F(QuarantineTest, SameNameFromThreeFolders) {
    const TFinding first = PlantPest("a", "setup.exe"), second = PlantPest("b", "SETUP.EXE"),
                   third = PlantPest("c", "Setup.exe");
    TMainForm& f = Start();
    Repair({first, second, third});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Repair is done.\n\n3 file(s) moved into quarantine.");
    for (const char* held : {"setup.exe", "SETUP (2).EXE", "Setup (3).exe"}) EXPECT_TRUE(tw::IsFile(Held(held))) << held;
    EXPECT_EQ(IndexWithoutDates(), "[Files]\r\nsetup.exe=" + program.Path("a") + "\r\nSETUP (2).EXE=" + program.Path("b") +
                           "\r\nSetup (3).exe=" + program.Path("c") + "\r\n\r\n[Names]\r\nSETUP (2).EXE=SETUP.EXE\r\n"
                           "Setup (3).exe=Setup.exe\r\n\r\n");
    EXPECT_EQ(List().Count(), 3);
    EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "3");

    // Listed under their own names, and read back so after a restart.
    form.reset();
    Start();
    ASSERT_EQ(List().Count(), 3);
    EXPECT_GE(RowOf("SETUP.EXE"), 0);
    Restore("SETUP.EXE", program.Path("b"));
    Restore("setup.exe", program.Path("a"));
    Restore("Setup.exe", program.Path("c"));
    for (const char* placed : {"a\\setup.exe", "b\\SETUP.EXE", "c\\Setup.exe"})
        EXPECT_TRUE(tw::IsFile(program.Path(placed))) << placed;
    EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine.ini"));
    EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine"));
}

// What the scan found is what Repair takes: a file replaced since the scan,
// or a folder replaced by a link, is left alone, with quarantine on and off.
TEST_F(QuarantineTest, SwapsBetweenScanAndRepairTouchNothingInnocent) {
    const std::string innocent = "an innocent file of the user's";
    fs::create_directories(program.FsPath() / "elsewhere");
    WriteFile(program.Path("elsewhere\\TestPest.exe"), innocent);
    for (const bool quarantine : {true, false}) {
        SCOPED_TRACE(quarantine ? "quarantine" : "delete");
        // The file itself replaced.
        const TFinding replaced = PlantPest("a");
        WriteFile(program.Path("a\\TestPest.exe"), innocent);
        // Its folder replaced by a link to another folder.
        const TFinding linked = PlantPest("b");
        fs::remove_all(program.FsPath() / "b");
        ASSERT_TRUE(MakeUnixSymlink(program.Path("b"), program.Path("elsewhere")));

        TMainForm& f = Start();
        f.SettingsPage->chkQuarantine->SetChecked(quarantine);
        Repair({replaced, linked});
        EXPECT_EQ(ReadFile(program.Path("a\\TestPest.exe")), innocent);
        EXPECT_EQ(ReadFile(program.Path("elsewhere\\TestPest.exe")), innocent);
        EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine.ini"));
        EXPECT_EQ(List().Count(), 0);
        EXPECT_EQ(f.StatusPage->lblObjectsRemoved->Caption(), "0");
        // Each left alone, named, under its own reason.
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  "Repair is done.\n\nNothing was removed.\n\n1 file(s) are no longer the files the scan found "
                  "(changed or replaced since the scan) and were left alone:\n    " +
                      program.Path("a\\TestPest.exe") +
                      "\n\n1 file(s) are reached through a link and were left alone:\n    " +
                      program.Path("b\\TestPest.exe"));
        EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
        EXPECT_EQ(dialogs.boxes[0].flags, UINT(MB_OK | MB_ICONWARNING));
        EXPECT_EQ(dialogs.boxes[0].owner, f.Handle()) << "the main window owns the notice";
        form.reset();
        ASSERT_TRUE(RemoveUnixSymlink(program.Path("b")));
        fs::create_directories(program.FsPath() / "b");
    }
}

// A file another program holds open: with quarantine, a copy is held and
// the file goes when Windows next starts. Only a file checked to be the
// one the scan found is left to the next start: one that cannot even be
// read, or that is now another file (the pest swapped for a document the
// user has open), stays as it is, with quarantine on and off.
TEST_F(QuarantineTest, FilesInUse) {
    const std::string document = "a document of the user's, open in another program";
    struct Case {
        const char* name;
        DWORD share;  // how the other program holds it open
        bool quarantine;
        bool swapped;  // replaced by the document after the scan
        bool held;
        bool pending;
        const char* notice;
    } cases[] = {
        {"read by another program, quarantine on", FILE_SHARE_READ, true, false, true, true, "when Windows next starts"},
        {"read by another program, quarantine off", FILE_SHARE_READ, false, false, false, true,
         "when Windows next starts"},
        {"locked against everyone, quarantine on", 0, true, false, false, false, "left where they are"},
        // It was once left to the next start unchecked.
        {"locked against everyone, quarantine off", 0, false, false, false, false, "left where they are"},
        {"swapped and locked, quarantine off", 0, false, true, false, false, "left where they are"},
        {"swapped and read by another program, quarantine off", FILE_SHARE_READ, false, true, false, false,
         "no longer the files the scan found"},
        {"swapped and read by another program, quarantine on", FILE_SHARE_READ, true, true, false, false,
         "no longer the files the scan found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFinding pest = PlantPest("a");
        if (c.swapped) WriteFile(pest.path, document);
        tw::UniqueHandle open(CreateFileA(pest.path.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(open);
        TMainForm& f = Start();
        f.SettingsPage->chkQuarantine->SetChecked(c.quarantine);
        Repair({pest});
        EXPECT_TRUE(tw::IsFile(pest.path)) << "in use: it stays until the next start";
        EXPECT_EQ(tw::IsFile(Held("TestPest.exe")), c.held);
        if (c.held) { EXPECT_EQ(tw::FileMd5(Held("TestPest.exe")), pest.checksum) << "the whole file is held"; }
        EXPECT_EQ(List().Count(), c.held ? 1 : 0);
        // Wine keeps the path as the system's native form names it.
        const std::string pending = PendingDeletes();
        EXPECT_EQ(pending.find("a\\TestPest.exe") != std::string::npos, c.pending) << pending;
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_NE(dialogs.boxes[0].text.find(c.notice), std::string::npos) << dialogs.boxes[0].text;
        open.reset();
        if (c.swapped) { EXPECT_EQ(ReadFile(pest.path), document); }
        form.reset();
        ForgetPendingDeletes();
        fs::remove_all(program.FsPath() / "Quarantine");
        fs::remove(program.FsPath() / "Quarantine.ini");
        fs::remove(program.FsPath() / "Tarnwick.ini");
    }
}

TEST_F(QuarantineTest, AFileTheScanCouldNotCheckIsNamedNotTaken) {
    TFinding pest = PlantPest("a");
    pest.unchecked = true;
    pest.checksum.clear();
    TMainForm& f = Start();
    Repair({pest});
    EXPECT_TRUE(tw::IsFile(pest.path));
    EXPECT_EQ(List().Count(), 0);
    EXPECT_EQ(tw::RowOf(pest).Description, std::string(kPestDescription) + "... (could not be checked)");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("could not be checked"), std::string::npos);
    EXPECT_EQ(f.StatusPage->lblObjectsRemoved->Caption(), "0");
}

TEST_F(QuarantineTest, StartUpRestoreAndEmpty) {
    // An index as earlier versions wrote it: three held files, one whose
    // file is missing from the folder.
    fs::create_directories(program.FsPath() / "Quarantine");
    for (const char* name : {"b.exe", "TestPest.exe"})
        CopyFileA((BuildBin() + "TestPest.exe").c_str(), Held(name).c_str(), FALSE);
    WriteFile(program.Path("Quarantine.ini"), "[Files]\r\nTestPest.exe=" + program.Path("a") + "\r\nb.exe=" +
                                                  program.Path("gone") + "\r\nmissing.exe=" + program.Path("a") +
                                                  "\r\n");
    TMainForm& f = Start();
    tw::TQuarantinePage& page = *f.QuarantinePage;
    ASSERT_EQ(List().Count(), 3);
    EXPECT_EQ(List().ItemText(0, 0), "b.exe");
    EXPECT_EQ(List().ItemText(2, 0), "TestPest.exe");
    EXPECT_EQ(List().ItemText(2, 1), kPestDescription) << "the database's description, nothing appended";
    EXPECT_EQ(List().ItemText(0, 1), "Unavailable") << "a name the database does not list";
    EXPECT_EQ(List().ItemText(1, 1), "Unavailable") << "a file missing from the folder";
    EXPECT_EQ(List().ItemText(2, 3), "") << "held before the index recorded dates";
    EXPECT_EQ(List().ItemText(2, 4),
              tw::FormatCount(static_cast<long long>(fs::file_size(BuildBin() + "TestPest.exe"))) + " bytes");
    EXPECT_EQ(List().ItemText(1, 4), "") << "nothing held to measure";
    EXPECT_EQ(page.lblQuarantine->Caption(), "There are 3 object(s) in quarantine.");
    EXPECT_TRUE(page.btnEmpty->Enabled());
    EXPECT_FALSE(page.btnRestore->Enabled());
    List().Select(0);
    f.Quarantine().QuarantineClick();
    EXPECT_TRUE(page.btnRestore->Enabled());

    // Into a folder that does not exist: the message, nothing changes.
    const std::string before = Index();
    Restore("b.exe");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Unable to restore file! The original path may no longer exist.");
    EXPECT_EQ(dialogs.boxes[0].owner, f.Handle()) << "the main window owns the box, so it comes up";
    EXPECT_EQ(Index(), before);
    EXPECT_EQ(List().Count(), 3);
    // Onto a file that is there again: never replaced.
    PlantPest("a");
    Restore("TestPest.exe");
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(tw::IsFile(Held("TestPest.exe")));
    fs::remove(program.FsPath() / "a" / "TestPest.exe");
    Restore("TestPest.exe");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(tw::IsFile(program.Path("a\\TestPest.exe")));
    EXPECT_EQ(page.lblQuarantine->Caption(), "There are currently 2 object(s) in quarantine.");
    EXPECT_EQ(Index().find("TestPest.exe"), std::string::npos);

    // Empty with one file in use: its row and record stay.
    const tw::UniqueHandle open(CreateFileA(Held("b.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    dialogs.answers = {IDNO};
    f.Quarantine().btnEmptyClick();
    EXPECT_EQ(List().Count(), 2) << "No changes nothing";
    EXPECT_EQ(dialogs.boxes.back().owner, f.Handle());
    dialogs.answers = {IDYES};
    dialogs.boxes.clear();
    f.Quarantine().btnEmptyClick();
    ASSERT_EQ(List().Count(), 1);
    EXPECT_EQ(List().ItemText(0, 0), "b.exe");
    EXPECT_EQ(Index(), "[Files]\r\nb.exe=" + program.Path("gone") + "\r\n\r\n");
    EXPECT_EQ(page.lblQuarantine->Caption(), "There are currently 1 object(s) in quarantine.");
    EXPECT_TRUE(page.btnEmpty->Enabled());
    EXPECT_EQ(dialogs.boxes.size(), 2u) << "the question and the notice";
    // What was done is kept; what failed or was declined is not.
    const std::vector<std::string> history = History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].rfind(std::string(tw::history::kRestored) + ": ", 0), 0u) << history[0];
    EXPECT_NE(history[0].find(program.Path("a")), std::string::npos) << history[0];
    EXPECT_EQ(history[1], std::string(tw::history::kEmptied) + ": 1 object(s) deleted, 1 could not be deleted and stay.");
}

TEST_F(QuarantineTest, RestoringTheLastRow) {
    TMainForm& f = Start();
    Repair({PlantPest("a")});
    ASSERT_EQ(List().Count(), 1);
    Restore("TestPest.exe");
    ExpectNothingHeld(f);
    // Nothing left to restore or empty.
    EXPECT_FALSE(f.QuarantinePage->btnRestore->Enabled());
    EXPECT_FALSE(f.QuarantinePage->btnEmpty->Enabled());
    // Its handler, reached all the same, finds nothing to delete.
    dialogs.answers = {IDYES};
    dialogs.boxes.clear();
    f.Quarantine().btnEmptyClick();
    EXPECT_EQ(dialogs.boxes.size(), 1u) << "the question, and nothing to delete";
    EXPECT_FALSE(f.QuarantinePage->btnEmpty->Enabled());
}

// Restore acts on the selected row and Empty on any: each is enabled only
// while there is one, following the list's own selection.
TEST_F(QuarantineTest, RestoreAndEmptyOnlyWhileTheyCanAct) {
    TMainForm& f = Start();
    const tw::TQuarantinePage& page = *f.QuarantinePage;
    Repair({PlantPest("a"), PlantPest("b", "other.exe")});
    ASSERT_EQ(List().Count(), 2);
    EXPECT_FALSE(page.btnRestore->Enabled()) << "no row selected";
    EXPECT_TRUE(page.btnEmpty->Enabled());
    List().Select(RowOf("other.exe"));
    EXPECT_TRUE(page.btnRestore->Enabled()) << "the list tells its selection";
    form->Quarantine().btnRestoreClick();
    ASSERT_EQ(List().Count(), 1);
    EXPECT_FALSE(page.btnRestore->Enabled()) << "the selected row went back";
    EXPECT_TRUE(page.btnEmpty->Enabled());
    List().Select(0);
    EXPECT_TRUE(page.btnRestore->Enabled());
    dialogs.answers = {IDYES};
    f.Quarantine().btnEmptyClick();
    EXPECT_EQ(List().Count(), 0);
    EXPECT_FALSE(page.btnRestore->Enabled());
    EXPECT_FALSE(page.btnEmpty->Enabled());
}

// Two objects of one name held by two repairs: their rows are told apart
// by when they went in and how large they are, and Delete takes the one
// selected, and nothing else, once the user says so.
TEST_F(QuarantineTest, TwoOfOneNameToldApartAndOneDeleted) {
    TMainForm& f = Start();
    const tw::TQuarantinePage& page = *f.QuarantinePage;
    const std::string a = program.Path("a"), b = program.Path("b");
    Repair({PlantPest("a")});
    // The second a little larger, as another build of a pest is.
    TFinding larger = PlantPest("b");
    std::ofstream(larger.path, std::ios::binary | std::ios::app) << std::string(100, 'x');
    larger.checksum = tw::FileMd5(larger.path);
    Repair({larger});
    ASSERT_EQ(List().Count(), 2);
    EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "2");
    const std::vector<std::string> columns = {"Name", "Type", "Original location", "Date quarantined", "Size"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(List().ColumnCaption(c), columns[static_cast<size_t>(c)]);
    for (const tw::TQuarantineEntry& e : f.Quarantine().Store().Entries()) {
        ASSERT_TRUE(e.HeldAt) << e.Name;
        EXPECT_EQ(List().ItemText(RowOf("TestPest.exe", e.Folder), 3), tw::FormatDateTime(*e.HeldAt)) << e.Name;
    }
    const long long size = static_cast<long long>(fs::file_size(BuildBin() + "TestPest.exe"));
    EXPECT_EQ(List().ItemText(RowOf("TestPest.exe", a), 4), tw::FormatCount(size) + " bytes");
    EXPECT_EQ(List().ItemText(RowOf("TestPest.exe", b), 4), tw::FormatCount(size + 100) + " bytes");

    EXPECT_FALSE(page.btnDelete->Enabled()) << "no row selected";
    List().Select(RowOf("TestPest.exe", b));
    EXPECT_TRUE(page.btnDelete->Enabled()) << "the list tells its selection";
    EXPECT_EQ(page.lblSelected->Caption(), "Quarantined " + List().ItemText(RowOf("TestPest.exe", b), 3) + "; " +
                                               tw::FormatCount(size + 100) + " bytes.")
        << "said beneath the list, where the columns past the first three are out of sight";
    const std::string before = Index();
    dialogs.boxes.clear();
    dialogs.answers = {IDNO};
    f.Quarantine().btnDeleteClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Are you sure you want to permanently delete TestPest.exe from the quarantine?");
    EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
    EXPECT_EQ(dialogs.boxes[0].flags, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(dialogs.boxes[0].owner, f.Handle());
    EXPECT_EQ(List().Count(), 2) << "No deletes nothing";
    EXPECT_EQ(Index(), before);
    // Held open by another program: it stays, with its row and records.
    {
        const tw::UniqueHandle open(
            CreateFileA(Held("TestPest (2).exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        dialogs.boxes.clear();
        dialogs.answers = {IDYES};
        f.Quarantine().btnDeleteClick();
        ASSERT_EQ(dialogs.boxes.size(), 2u) << "the question and the notice";
        EXPECT_EQ(dialogs.boxes[1].text,
                  "TestPest.exe could not be deleted and stays in quarantine. It may be in use by another program.");
        EXPECT_EQ(List().Count(), 2);
        EXPECT_EQ(Index(), before);
        EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "2");
    }
    dialogs.boxes.clear();
    dialogs.answers = {IDYES};
    f.Quarantine().btnDeleteClick();
    EXPECT_EQ(dialogs.boxes.size(), 1u) << "the question alone";
    ASSERT_EQ(List().Count(), 1);
    EXPECT_EQ(List().ItemText(0, 2), a) << "the other one stays";
    EXPECT_FALSE(tw::IsFile(Held("TestPest (2).exe")));
    EXPECT_FALSE(tw::IsFile(program.Path("b\\TestPest.exe"))) << "deleted, not restored";
    EXPECT_TRUE(tw::IsFile(Held("TestPest.exe")));
    EXPECT_EQ(Index().find("TestPest (2).exe"), std::string::npos) << "none of its records stay";
    EXPECT_EQ(IndexWithoutDates(), "[Files]\r\nTestPest.exe=" + a + "\r\n\r\n");
    EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "1");
    EXPECT_EQ(page.lblQuarantine->Caption(), "There are currently 1 object(s) in quarantine.");
    const std::vector<tw::THistoryEvent> history = tw::ReadHistory(program.Dir());
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().what, tw::history::kRemoved);
    EXPECT_EQ(history.back().detail, b + "\\TestPest.exe") << "where it came from, as Restore records it";
    EXPECT_FALSE(page.btnDelete->Enabled()) << "the selected row went";
    EXPECT_TRUE(page.btnEmpty->Enabled());

    // The next start lists what is left, with the date it went in; the
    // last one deleted leaves nothing held and nothing counted.
    const std::string date = List().ItemText(0, 3);
    form.reset();
    TMainForm& g = Start();
    ASSERT_EQ(List().Count(), 1);
    EXPECT_EQ(List().ItemText(0, 3), date);
    EXPECT_EQ(g.StatusPage->lblObjectsQuarantined->Caption(), "1");
    List().Select(0);
    dialogs.answers = {IDYES};
    g.Quarantine().btnDeleteClick();
    ExpectNothingHeld(g);
    EXPECT_FALSE(g.QuarantinePage->btnEmpty->Enabled());
}

// Records a hostile index might hold. After Restore and Empty on every one
// of them, nothing outside the quarantine was created, changed or deleted.
TEST_F(QuarantineTest, HostileIndexTouchesNothingOutside) {
    WriteFile(program.Path("outside.txt"), "keep");
    WriteFile(program.Path("a\\inside.txt"), "keep");
    fs::create_directories(program.FsPath() / "Quarantine" / "dir.exe");
    const std::string a = program.Path("a");
    // Held files for the records below whose names are plain: each would be
    // put somewhere it never came from.
    const std::string folders[] = {
        program.Path("a\\..\\c"),                // climbs out of where it says
        "\\\\?\\" + program.Path("c"),          // the long-path form
        "\\\\.\\" + program.Path("c"),          // the device form
        "\\\\localhost\\c$\\",                  // a share
        "c",                                    // relative to wherever the program runs
        program.Path("c\\"),                    // an empty last part
        program.Path("c\\con"),                 // a device
        program.Path("c") + ":stream",
    };
    std::string text = "[Files]\r\n";
    int n = 0;
    for (const std::string& folder : folders) {
        const std::string name = "held" + std::to_string(n++) + ".exe";
        WriteFile(Held(name), "held");
        text += name + "=" + folder + "\r\n";
    }
    const std::string names[] = {"..\\outside.txt", "../outside.txt", "a\\inside.txt", program.Path("outside.txt"),
                                 "C:outside.txt", "x.txt:stream", "CON", "nul.txt", "LPT1", ".", "..",
                                 "trailing.", "dir.exe"};
    for (const std::string& name : names) text += name + "=" + a + "\r\n";
    text += "name=with=equals=" + a + "\r\n" + std::string(300, 'L') + "=" + a + "\r\nend=" + a + "\x1A\r\nafter=" + a + "\r\n";
    // A key record whose file names another key than the record does.
    WriteFile(Held("run.reg"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                               "\"evil\"=\"c:\\\\evil.exe\"\r\n\r\n");
    text += "[Keys]\r\nrun.reg=HKEY_CLASSES_ROOT\\CLSID\\{00000000-7A12-4C11-9E0F-5A4E57A1C0DE}\r\n";
    WriteFile(program.Path("Quarantine.ini"), text);

    TMainForm& f = Start();
    EXPECT_GT(List().Count(), 20);
    EXPECT_EQ(RowOf("after"), -1) << "nothing after 0x1A";
    for (int r = 0; r < List().Count(); ++r) {
        List().Select(r);
        dialogs.boxes.clear();
        f.Quarantine().btnRestoreClick();
        EXPECT_EQ(dialogs.boxes.size(), 1u) << "nothing here can be restored: " << List().ItemText(r, 0);
    }
    EXPECT_FALSE(fs::exists(program.FsPath() / "c" / "held0.exe")) << "nothing reached the folder beside a";
    EXPECT_EQ(fs::directory_iterator(program.FsPath() / "c"), fs::directory_iterator()) << "c stays empty";
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\evil"));
    tw::RegKey run;
    std::string value;
    if (run.Open(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run")) {
        EXPECT_NE(run.QueryString("evil", value), ERROR_SUCCESS) << "a Run entry was written";
    }
    dialogs.answers = {IDYES};
    f.Quarantine().btnEmptyClick();
    EXPECT_EQ(ReadFile(program.Path("outside.txt")), "keep");
    EXPECT_EQ(ReadFile(program.Path("a\\inside.txt")), "keep");
    EXPECT_TRUE(fs::is_directory(program.FsPath() / "Quarantine" / "dir.exe"));
    EXPECT_EQ(List().Count(), 1) << "the folder in a file's place cannot be deleted, so it stays listed";
}

// Links in the quarantine: Empty and Restore never reach through them.
// Under Wine a Linux symbolic link to a folder shows as a reparse point;
// one to a file does not show at all (Wine follows it everywhere), so a
// held name that is a link to a folder of the user's stands in for both.
TEST_F(QuarantineTest, LinksInTheQuarantineAreNotFollowed) {
    fs::create_directories(program.FsPath() / "outside");
    WriteFile(program.Path("outside\\victim.exe"), "the user's");
    WriteFile(program.Path("outside\\other.exe"), "the user's too");
    fs::create_directories(program.FsPath() / "Quarantine");
    ASSERT_TRUE(MakeUnixSymlink(Held("victim.exe"), program.Path("outside")));
    WriteFile(program.Path("Quarantine.ini"), "[Files]\r\nvictim.exe=" + program.Path("a") + "\r\n");
    {
        TMainForm& f = Start();
        ASSERT_EQ(List().Count(), 1);
        Restore("victim.exe");
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_FALSE(fs::exists(program.FsPath() / "a" / "victim.exe")) << "moved through the link";
        dialogs.answers = {IDYES};
        f.Quarantine().btnEmptyClick();
        EXPECT_EQ(ReadFile(program.Path("outside\\victim.exe")), "the user's");
        EXPECT_EQ(ReadFile(program.Path("outside\\other.exe")), "the user's too");
        EXPECT_EQ(List().Count(), 1) << "the link stays listed";
        form.reset();
    }
    ASSERT_TRUE(RemoveUnixSymlink(Held("victim.exe")));
    fs::remove_all(program.FsPath() / "Quarantine");

    // The quarantine folder itself a link to a folder outside.
    ASSERT_TRUE(MakeUnixSymlink(program.Path("Quarantine"), program.Path("outside")));
    WriteFile(program.Path("Quarantine.ini"), "[Files]\r\nother.exe=" + program.Path("a") + "\r\n");
    {
        TMainForm& f = Start();
        dialogs.answers = {IDYES};
        f.Quarantine().btnEmptyClick();
        EXPECT_EQ(ReadFile(program.Path("outside\\other.exe")), "the user's too");
        Restore("other.exe");
        EXPECT_FALSE(tw::IsFile(program.Path("a\\other.exe")));
        EXPECT_TRUE(tw::IsFile(program.Path("outside\\other.exe")));
        // And Repair puts nothing into it: the click's dispatcher shows why.
        const TFinding pest = PlantPest("a");
        EXPECT_ANY_THROW(Repair({pest}));
        EXPECT_TRUE(tw::IsFile(pest.path));
        EXPECT_FALSE(tw::IsFile(program.Path("outside\\TestPest.exe")));
        form.reset();
    }
    ASSERT_TRUE(RemoveUnixSymlink(program.Path("Quarantine")));
}

TEST_F(QuarantineTest, AnIndexThatIsAFolder) {
    fs::create_directories(program.FsPath() / "Quarantine.ini");
    TMainForm& f = Start();
    EXPECT_EQ(List().Count(), 0);
    EXPECT_EQ(f.QuarantinePage->lblQuarantine->Caption(), "There are currently no objects in quarantine");
    Repair({PlantPest("a")});
    EXPECT_TRUE(tw::IsFile(program.Path("a\\TestPest.exe"))) << "not moved without its record";
    EXPECT_TRUE(fs::is_directory(program.FsPath() / "Quarantine.ini"));
}

}  // namespace
}  // namespace twtest
