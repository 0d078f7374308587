// Repair and the quarantine with real files, the Wine registry and real
// processes: the report rows are made here as a scan makes them, and the
// main window's own Repair, Restore and Empty act on them.
#include "UiTestSupport.h"

#include "base/FileIo.h"
#include "quarantine/QuarantineNames.h"
#include "win/RegKey.h"

#include <filesystem>

namespace twtest {
namespace {

using tw::TMainForm;
using tw::TReportRow;

const char kPestDescription[] = "Tarnwick Test Pest (harmless test program)";
const char kReservedKey[] = "{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}";
// A class key of our own under CLSID, so nothing of the system's is touched.
const char kClassKey[] = "CLSID\\{00000000-7A12-4C11-9E0F-5A4E57A1C0DE}";

bool KeyExists(HKEY root, const std::string& path) {
    tw::RegKey key;
    return key.Open(root, path.c_str());
}

class QuarantineTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        CopySampleDatabase();
        fs::create_directories(program.FsPath() / "a");
        fs::create_directories(program.FsPath() / "b");
    }
    TestKey classKey{HKEY_CLASSES_ROOT, kClassKey};  // gone before and after each test
    // A copy of the test pest, as a file row of a scan reports it.
    TReportRow PlantPest(const std::string& folder, const std::string& name = "TestPest.exe") {
        const std::string dir = program.Path(folder);
        CopyFileA((BuildBin() + "TestPest.exe").c_str(), (dir + "\\" + name).c_str(), FALSE);
        return {name, dir, std::string(kPestDescription) + "..."};
    }
    std::string Held(const std::string& name) const { return program.Path("Quarantine\\" + name); }
    std::string Index() const { return ReadFile(program.Path("Quarantine.ini")); }
    void Repair(const std::vector<TReportRow>& rows) {
        dialogs.boxes.clear();
        form->Repair().btnRepairClick(form->Handle(), rows, form->SettingsPage->chkQuarantine->Checked());
    }
    tw::TListView& List() { return *form->QuarantinePage->Quarantine; }
    int RowOf(const std::string& name) {
        for (int r = 0; r < List().Count(); ++r)
            if (List().ItemText(r, 0) == name) return r;
        return -1;
    }
    void Restore(const std::string& name) {
        dialogs.boxes.clear();
        List().Select(RowOf(name));
        form->Quarantine().btnRestoreClick();
    }
};

TEST_F(QuarantineTest, FourKindsOfRowWithAndWithoutQuarantine) {
    for (const bool quarantine : {true, false}) {
        SCOPED_TRACE(quarantine ? "quarantine" : "delete");
        Pests pests(program.Path("a\\TestPest.exe"));
        const TReportRow file = PlantPest("a");
        pests.Start(2);
        WriteFile(program.Path("b\\user@tracker.txt"), "tarnwick-test-cookie\n");
        const TReportRow cookie{"user@tracker.txt", program.Path("b"), "Tarnwick Test Cookie"};
        tw::RegKey key;
        ASSERT_TRUE(key.Create(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\" + kReservedKey + "\\Sub\\Deeper").c_str()));
        key.close();
        const TReportRow registry{kReservedKey, std::string("HKEY_CLASSES_ROOT\\") + kClassKey,
                                  "Tarnwick Test Registry Key..."};
        const TReportRow process{pests.Exe(), "Memory", "Tarnwick Test Pest process..."};

        TMainForm& f = Start();
        f.SettingsPage->chkQuarantine->SetChecked(quarantine);
        Repair({process, cookie, file, registry});

        EXPECT_TRUE(pests.AllEnded()) << "the process ends before its file is handled";
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\" + kReservedKey));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kClassKey)) << "only the reported key goes";
        EXPECT_FALSE(tw::IsFile(program.Path("a\\TestPest.exe")));
        EXPECT_FALSE(tw::IsFile(program.Path("b\\user@tracker.txt")));
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
        const tw::TQuarantinePage& page = *f.QuarantinePage;
        if (quarantine) {
            EXPECT_TRUE(tw::IsFile(Held("TestPest.exe")));
            EXPECT_TRUE(tw::IsFile(Held("user@tracker.txt")));
            EXPECT_EQ(Index(), "[Files]\r\nuser@tracker.txt=" + program.Path("b") + "\r\nTestPest.exe=" +
                                   program.Path("a") + "\r\n\r\n");
            ASSERT_EQ(List().Count(), 2);
            EXPECT_EQ(List().ItemText(0, 0), "TestPest.exe") << "sorted by name";
            EXPECT_EQ(List().ItemText(0, 1), file.Description);
            EXPECT_EQ(List().ItemText(1, 1), "Tarnwick Test Cookie");
            EXPECT_EQ(List().ItemText(1, 2), program.Path("b"));
            EXPECT_EQ(page.lblQuarantine->Caption(), "There are 2 object(s) in quarantine.");
            EXPECT_TRUE(page.btnEmpty->Enabled());
            EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "2");
            EXPECT_EQ(f.StatusPage->lblObjectsRemoved->Caption(), "1");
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
    }
}

TEST_F(QuarantineTest, NothingGoneIsNothingCounted) {
    TMainForm& f = Start();
    f.SettingsPage->chkQuarantine->SetChecked(false);
    // A key that is not there, and a file whose folder has gone since the
    // scan: neither may be counted, and the file's path is never taken for
    // a key.
    Repair({{kReservedKey, "HKEY_CLASSES_ROOT\\CLSID", "x..."},
            {"TestPest.exe", program.Path("gone"), "y..."}});
    EXPECT_EQ(f.StatusPage->lblObjectsRemoved->Caption(), "0");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "1 file(s) could not be moved into quarantine or deleted and were left where they are.");
}

TEST_F(QuarantineTest, SameNameFromTwoFolders) {
    const TReportRow first = PlantPest("a", "setup.exe");
    const TReportRow second = PlantPest("b", "SETUP.EXE");
    TMainForm& f = Start();
    Repair({first, second});
    // The held file and its record stay; the second one is left in place.
    EXPECT_TRUE(tw::IsFile(Held("setup.exe")));
    EXPECT_TRUE(tw::IsFile(program.Path("b\\SETUP.EXE")));
    EXPECT_EQ(Index(), "[Files]\r\nsetup.exe=" + program.Path("a") + "\r\n\r\n");
    EXPECT_EQ(List().Count(), 1);
    EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "1");
    ASSERT_EQ(dialogs.boxes.size(), 1u) << "one notice at the end";
    EXPECT_NE(dialogs.boxes[0].text.find("already held in quarantine"), std::string::npos);

    // Each file goes back to its own folder under its own name.
    Restore("setup.exe");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(tw::IsFile(program.Path("a\\setup.exe")));
    Repair({second});
    EXPECT_TRUE(tw::IsFile(Held("SETUP.EXE")));
    Restore("SETUP.EXE");
    EXPECT_TRUE(tw::IsFile(program.Path("b\\SETUP.EXE")));
    EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine.ini"));
}

TEST_F(QuarantineTest, AFileHeldOpenStaysAndIsNotRecorded) {
    const TReportRow row = PlantPest("a");
    const tw::UniqueHandle open(CreateFileA((row.Location + "\\" + row.Filename).c_str(), GENERIC_READ, 0,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(open);
    TMainForm& f = Start();
    for (const bool quarantine : {true, false}) {
        f.SettingsPage->chkQuarantine->SetChecked(quarantine);
        Repair({row});
        EXPECT_TRUE(tw::IsFile(program.Path("a\\TestPest.exe")));
        EXPECT_FALSE(tw::IsFile(Held("TestPest.exe")));
        EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine.ini")) << "only files that moved are recorded";
        EXPECT_EQ(List().Count(), 0);
        EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "0");
        EXPECT_EQ(f.StatusPage->lblObjectsRemoved->Caption(), "0");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
    }
}

TEST_F(QuarantineTest, StartUpRestoreAndEmpty) {
    // Three held files, one whose file is missing from the folder.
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
    EXPECT_EQ(Index(), before);
    EXPECT_EQ(List().Count(), 3);
    // Onto a file that is there again: the same.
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
    dialogs.answers = {IDYES};
    dialogs.boxes.clear();
    f.Quarantine().btnEmptyClick();
    ASSERT_EQ(List().Count(), 1);
    EXPECT_EQ(List().ItemText(0, 0), "b.exe");
    EXPECT_EQ(Index(), "[Files]\r\nb.exe=" + program.Path("gone") + "\r\n\r\n");
    EXPECT_EQ(page.lblQuarantine->Caption(), "There are currently 1 object(s) in quarantine.");
    EXPECT_TRUE(page.btnEmpty->Enabled());
    EXPECT_EQ(dialogs.boxes.size(), 2u) << "the question and the notice";
}

TEST_F(QuarantineTest, RestoringTheLastRow) {
    TMainForm& f = Start();
    Repair({PlantPest("a")});
    ASSERT_EQ(List().Count(), 1);
    Restore("TestPest.exe");
    EXPECT_EQ(List().Count(), 0);
    EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine.ini"));
    EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine"));
    EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "0");
    EXPECT_EQ(f.QuarantinePage->lblQuarantine->Caption(), "There are currently no objects in quarantine.");
    EXPECT_TRUE(f.QuarantinePage->btnEmpty->Enabled()) << "only Repair, Empty or a start set it";
    dialogs.answers = {IDYES};
    dialogs.boxes.clear();
    f.Quarantine().btnEmptyClick();
    EXPECT_EQ(dialogs.boxes.size(), 1u) << "the question, and nothing to delete";
    EXPECT_FALSE(f.QuarantinePage->btnEmpty->Enabled());
}

TEST_F(QuarantineTest, HostileIndexTouchesNothingOutside) {
    // Files that a hostile index might try to reach.
    WriteFile(program.Path("outside.txt"), "keep");
    WriteFile(program.Path("a\\inside.txt"), "keep");
    fs::create_directories(program.FsPath() / "Quarantine" / "dir.exe");
    const std::string a = program.Path("a");
    const std::string names[] = {"..\\outside.txt", "../outside.txt", "a\\inside.txt", program.Path("outside.txt"),
                                 "C:outside.txt", "x.txt:stream", "CON", "nul.txt", "LPT1", ".", "..",
                                 "trailing.", "dir.exe"};
    std::string text = "[Files]\r\n";
    for (const std::string& n : names) text += n + "=" + a + "\r\n";
    text += "name=with=equals=" + a + "\r\n" + std::string(300, 'L') + "=" + a + "\r\nend=" + a + "\x1A\r\nafter=" + a + "\r\n";
    WriteFile(program.Path("Quarantine.ini"), text);

    TMainForm& f = Start();
    EXPECT_GT(List().Count(), 10);
    EXPECT_EQ(RowOf("after"), -1) << "nothing after 0x1A";
    for (int r = 0; r < List().Count(); ++r) {
        EXPECT_EQ(List().ItemText(r, 1), "Unavailable") << List().ItemText(r, 0);
        List().Select(r);
        dialogs.boxes.clear();
        f.Quarantine().btnRestoreClick();
        EXPECT_EQ(dialogs.boxes.size(), 1u) << "nothing here can be restored: " << List().ItemText(r, 0);
    }
    dialogs.answers = {IDYES};
    f.Quarantine().btnEmptyClick();
    EXPECT_EQ(ReadFile(program.Path("outside.txt")), "keep");
    EXPECT_EQ(ReadFile(program.Path("a\\inside.txt")), "keep");
    EXPECT_TRUE(fs::is_directory(program.FsPath() / "Quarantine" / "dir.exe"));
    EXPECT_EQ(List().Count(), 1) << "the folder in a file's place cannot be deleted, so it stays listed";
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
