// The System check page, created for real under Wine: reached from the
// Scan Computer page, its rows grouped with their verdicts, the selected
// entry shown whole, and what its buttons write.
#include "UiTestSupport.h"

#include "SavedReport.h"
#include "check/Baseline.h"
#include "quarantine/Repair.h"
#include "refdb/Lookup.h"

#include <commctrl.h>

namespace twtest {

namespace {

using tw::TCheckEntry;
using tw::TCheckFix;
using tw::TCheckGroup;
using tw::TCheckVerdict;

// Long enough that a cut anywhere on the way would show: the details test compares it whole and
// the log test searches for it whole.
const std::string kLongData(2000, 'x');
// A name the code page cannot hold: Cyrillic and Japanese.
const std::string kForeignName = "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 \xE3\x83\xA9\xE3\x83\xB3\xE3\x83\x81\xE3\x83\xA3";

// Sets the fields the sample entries share. The value name doubles as the shown name, and the root
// is the current user's for every group, Services too. Place kind, target, note and pest keep
// their defaults unless Sample sets them afterwards.
TCheckEntry Value(TCheckGroup group, const std::string& key, const std::string& name, const std::string& data,
                  TCheckVerdict verdict, TCheckFix fix) {
    TCheckEntry e;
    e.group = group;
    e.rootName = "HKEY_CURRENT_USER";
    e.keyPath = key;
    e.valueName = name;
    e.name = name;
    e.data = data;
    e.verdict = verdict;
    e.fix = fix;
    return e;
}

// In no group order: the page puts them in it.
std::vector<TCheckEntry> Sample() {
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    // With TCheckFix::None this is the one listed-only entry of the sample, which the Fix test
    // relies on to see it refused and left out of the count.
    TCheckEntry winsock = Value(TCheckGroup::Winsock, "System\\WinSock2\\Catalog_Entries\\000000000001",
                                "MSAFD Tcpip [TCP/IP]", "mswsock.dll", TCheckVerdict::None, TCheckFix::None);
    winsock.placeKind = tw::TCheckPlaceKind::Key;
    winsock.note = "A wrong fix cuts the machine off the network.";
    TCheckEntry pest = Value(TCheckGroup::Run, run, "Updater", "C:\\Windows\\updater.exe /q",
                             TCheckVerdict::KnownPest, TCheckFix::Remove);
    pest.target.file = "C:\\Windows\\updater.exe";
    pest.target.arguments = "/q";
    pest.target.state = tw::TTargetState::Found;
    pest.pest = "Pop-up loader";
    TCheckEntry foreign = Value(TCheckGroup::Run, run, kForeignName, "C:\\gone.exe", TCheckVerdict::New,
                                TCheckFix::Remove);
    foreign.target.file = "C:\\gone.exe";
    foreign.target.state = tw::TTargetState::Missing;
    // Given as Winsock, pages, pest, services, foreign; shown as Run, services, pages, Winsock.
    // Within the Run group the pest stays before the foreign name, as it was given. Tests use the
    // row numbers of enum Row and the entry indexes 0 and 4, so a change here moves both.
    return {winsock,
            Value(TCheckGroup::BrowserPages, "Software\\Microsoft\\Internet Explorer\\Main", "Start Page",
                  "http://changed.example/", TCheckVerdict::Changed, TCheckFix::Reset),
            pest,
            Value(TCheckGroup::Services, "System\\CurrentControlSet\\Services\\Long", "ImagePath", kLongData,
                  TCheckVerdict::None, TCheckFix::Remove),
            foreign};
}

// A value of the user's Run key for one test.
class RunValue {
public:
    // Keeps only the pointer to the name, so the name must outlive the object; a string literal
    // does. The size written counts the closing zero, as REG_SZ data should.
    RunValue(const char* name, const std::string& data) : name_(name) {
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr) == 0)
            RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>(data.size() + 1));
    }
    ~RunValue() {
        // No key was opened, so there is nothing to delete or close. Otherwise only the value
        // goes; the Run key itself stays for whatever else is in it.
        if (!key_) return;
        RegDeleteValueA(key_, name_);
        RegCloseKey(key_);
    }
    // A copy would delete the value and close the same key handle a second time.
    RunValue(const RunValue&) = delete;
    RunValue& operator=(const RunValue&) = delete;

private:
    static constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const char* name_;
    HKEY key_ = nullptr;
};

// The rows Sample shows, in order.
enum Row { kRunBand, kPestRow, kForeignRow, kServicesBand, kLongRow, kPagesBand, kChangedRow, kWinsockBand, kWinsockRow };

class CheckPageTest : public UiTest {
protected:
    // With the build's sample database: the check knows its pests.
    tw::TMainForm& Start() {
        // Copied before the window is started, so the database is already in the program's folder
        // by then. A test that wants none calls UiTest::Start by its full name and skips this one.
        CopySampleDatabase();
        return UiTest::Start();
    }
    // Puts the sample straight into the page, so its rows do not depend on the registry of the
    // machine. Boxes from starting up are dropped, and tests can count their own from index 0.
    tw::TMainForm& ShowSample() {
        tw::TMainForm& f = Start();
        f.Check().ShowEntries(Sample());
        dialogs.boxes.clear();
        return f;
    }
    tw::TListView& List() { return *form->CheckPage->CheckList; }
    void SelectOnly(std::initializer_list<int> rows) {
        // Index -1 addresses every row, so the old selection is cleared before the wanted rows are
        // added. Without it, a second call in one test would still carry the rows of the first.
        ListView_SetItemState(List().Handle(), -1, 0, LVIS_SELECTED);
        for (int row : rows) List().Select(row);
    }
    // SendMessage returns only when the click has been handled, boxes included. Answers must
    // therefore be queued before the click, and results can be checked right after it.
    void Click(tw::TWinControl& control) { SendMessageA(control.Handle(), BM_CLICK, 0, 0); }
    // The row of the entry of that name, or -1.
    int RowOf(const std::string& name) {
        // A row's item data is the index of its entry in Entries(). Rows whose data is negative or
        // past the end stand for no entry and are skipped, so a band is never taken for one.
        const std::vector<TCheckEntry>& entries = form->Check().Entries();
        for (int row = 0; row < List().Count(); ++row) {
            const LPARAM data = List().ItemData(row);
            if (data >= 0 && static_cast<size_t>(data) < entries.size() && entries[static_cast<size_t>(data)].name == name)
                return row;
        }
        return -1;
    }
};

TEST_F(CheckPageTest, ReachedFromTheScanPageAndBackReturns) {
    tw::TMainForm& f = Start();
    f.ScanBtnClick();
    Click(*f.ScanNowPage->btnCheck);
    EXPECT_EQ(f.Notebook.PageIndex(), tw::TMainForm::pgCheck);
    EXPECT_EQ(f.lblStatus->Caption(), "System Check");
    EXPECT_EQ(f.lbl_Scan->Color(), tw::clMaroon) << "the check belongs to Scan Computer";
    // The check has ended by the time the click returns, so the caption below is already the final
    // one.
    EXPECT_FALSE(f.Check().Running());
    const std::string& state = f.CheckPage->lblCheckState->Caption();
    // The counts depend on the registry the test runs on, so only the last eight characters, "
    // flagged", are compared.
    EXPECT_EQ(state.substr(state.size() - 8), " flagged") << state;
    EXPECT_TRUE(f.CheckPage->btnSaveLog->Enabled());
    Click(*f.CheckPage->btnBack);
    EXPECT_EQ(f.Notebook.PageIndex(), tw::TMainForm::pgScanNow);
    EXPECT_EQ(f.lblStatus->Caption(), "Scan Computer");
}

// Without a usable database the check lists all the same, and says that
// nothing can be known as a pest.
TEST_F(CheckPageTest, WithoutADatabaseThePageSaysNoPestCanBeKnown) {
    tw::TMainForm& f = UiTest::Start();
    f.Check().ShowEntries(Sample());
    const std::string& state = f.CheckPage->lblCheckState->Caption();
    // Compares everything from the first semicolon to the end, so the note must be the last thing
    // in the caption; the counts before it are left to other tests.
    EXPECT_EQ(state.substr(state.find(';')), std::string("; ") + tw::kNoDatabaseNote) << state;
}

TEST_F(CheckPageTest, RowsAreGroupedWithTheirVerdicts) {
    ShowSample();
    // An empty entry marks a band, whose first column holds the group's title. CLR_INVALID stands
    // for a cell without a colour of its own.
    struct Case { int row; const char* first; std::string entry; COLORREF color; };
    const Case cases[] = {
        {kRunBand, "Run keys", "", CLR_INVALID},
        {kPestRow, "Known pest", "Updater", tw::clRed},
        {kForeignRow, "New", kForeignName, tw::clWarning},
        {kServicesBand, "Services and drivers", "", CLR_INVALID},
        {kLongRow, "", "ImagePath", CLR_INVALID},
        {kPagesBand, "Browser start, search and default pages", "", CLR_INVALID},
        {kChangedRow, "Changed", "Start Page", tw::clWarning},
        {kWinsockBand, "Winsock providers", "", CLR_INVALID},
        {kWinsockRow, "", "MSAFD Tcpip [TCP/IP]", CLR_INVALID},
    };
    // Five entries and four bands, one for each group that has entries. The test stops here on
    // another count, since the rows below are read by number.
    ASSERT_EQ(List().Count(), 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const bool band = c.entry.empty();
        EXPECT_EQ(List().IsBand(c.row), band);
        EXPECT_EQ(List().ItemText(c.row, 0), c.first);
        EXPECT_EQ(List().ItemText(c.row, 1), c.entry);
        if (band) continue;
        EXPECT_EQ(List().CellColor(c.row, 0), c.color);
        EXPECT_EQ(List().CellColor(c.row, 1), CLR_INVALID) << "only the verdict is coloured";
    }
    EXPECT_EQ(List().ItemText(kForeignRow, 4), "C:\\gone.exe (file missing)");
    // Flagged are the known pest, the new and the changed entry; the two with verdict None count
    // only as entries.
    EXPECT_EQ(form->CheckPage->lblCheckState->Caption(), "5 entries, 3 flagged");
}

TEST_F(CheckPageTest, TheDetailsShowTheSelectedEntryWhole) {
    ShowSample();
    SelectOnly({kLongRow});
    const std::vector<std::string> lines = form->CheckPage->CheckDetails->Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Place: HKEY_CURRENT_USER\\System\\CurrentControlSet\\Services\\Long\\ImagePath");
    EXPECT_EQ(lines[2], "Data: " + kLongData);
    SelectOnly({kForeignRow});
    // The whole list is compared, so an extra or missing line fails too, as would text left over
    // from the long entry selected before.
    EXPECT_EQ(form->CheckPage->CheckDetails->Lines(),
              (std::vector<std::string>{"Run keys: " + kForeignName,
                                        "Place: HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\" +
                                            kForeignName,
                                        "Data: C:\\gone.exe", "Starts: C:\\gone.exe (file missing)", "Maker: unknown",
                                        "New since the baseline."}));
}

// Fix asks first, naming how many it fixes, in a box of the main window's;
// an entry listed only is never handed to the fix.
TEST_F(CheckPageTest, FixAsksAndLeavesTheListedOnly) {
    tw::TMainForm& f = ShowSample();
    SelectOnly({kWinsockRow});
    // With nothing fixable selected there is no question, only a notice, so no answer is queued
    // for this click.
    Click(*f.CheckPage->btnFix);
    SelectOnly({kPestRow, kWinsockRow});
    dialogs.answers = {IDNO};
    Click(*f.CheckPage->btnFix);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "This entry is listed only: Fix leaves it as it is.");
    EXPECT_EQ(dialogs.boxes[1].text,
              "Fix 1 entry? Each is held in quarantine first, and Restore on the Quarantine page puts it back. "
              "One selected entry is listed only and stays as it is.");
    EXPECT_EQ(dialogs.boxes[1].flags & MB_YESNO, UINT(MB_YESNO));
    for (const Box& box : dialogs.boxes) EXPECT_EQ(box.owner, f.Handle());
    // Answering No keeps all five entries, the fixable one included.
    EXPECT_EQ(f.Check().Entries().size(), 5u);
}

// After a fix the Quarantine page lists what the store holds now, the box
// says why an entry was not fixed, and the check runs again. The Run value
// is in no registry, so no fix can take it.
TEST_F(CheckPageTest, AfterAFixTheQuarantineListsWhatIsHeldAndTheCheckRunsAgain) {
    tw::TMainForm& f = ShowSample();
    fs::create_directories(program.FsPath() / "held");
    const std::string file = program.Path("held\\planted.exe");
    WriteFile(file, "bytes");
    tw::TFinding planted;
    planted.kind = tw::TFindingKind::File;
    planted.path = file;
    planted.matched = "planted.exe";
    // Taken from the file on disk, so the file has to be written first.
    planted.checksum = tw::FileMd5(file);
    // Goes to the store directly and not through the page, so the page's own count stays 0 until
    // something makes it read the store again. The count of 1 after the fix proves both that the
    // file was held and that the page was refreshed.
    tw::RepairFindings(f.Quarantine().Store(), f.Options().Stats, {planted}, true, [](const std::string&) { return true; });
    ASSERT_EQ(f.Quarantine().Count(), 0) << "held behind the page's back";

    SelectOnly({kPestRow});
    dialogs.answers = {IDYES};
    Click(*f.CheckPage->btnFix);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    // rfind from position 0 asks whether the text starts with this. The reason after the entry's
    // name is left open.
    EXPECT_EQ(dialogs.boxes[1].text.rfind("Fixed 0 of 1 entry.\r\nUpdater: ", 0), 0u) << dialogs.boxes[1].text;
    EXPECT_EQ(dialogs.boxes[1].flags & MB_ICONWARNING, UINT(MB_ICONWARNING));
    EXPECT_EQ(f.Quarantine().Count(), 1);
    EXPECT_EQ(f.QuarantinePage->lblQuarantine->Caption(), "There are 1 object(s) in quarantine.");
    EXPECT_FALSE(f.Check().Running());
    // "Updater" came only from the sample. A check of the real registry cannot find it, so its
    // absence shows that the list was replaced.
    EXPECT_TRUE(std::none_of(f.Check().Entries().begin(), f.Check().Entries().end(),
                             [](const TCheckEntry& e) { return e.name == "Updater"; }))
        << "the list is the new check's";
}

TEST_F(CheckPageTest, AlwaysIgnoreWritesAutostartExclusionsAndTheRowsGo) {
    tw::TMainForm& f = ShowSample();
    // Copies, because the click below takes both entries out of the list. Entries() follows the
    // page's group order, not Sample's: index 0 is the pest, index 4 the Winsock entry.
    const TCheckEntry pest = f.Check().Entries()[0];
    const TCheckEntry winsock = f.Check().Entries()[4];
    SelectOnly({kPestRow, kWinsockRow});
    dialogs.answers = {IDYES};
    Click(*f.CheckPage->btnIgnore);
    const std::string file = ReadFile(program.Path("Exclusions.txt"));
    for (const TCheckEntry* e : {&pest, &winsock})
        EXPECT_NE(file.find("\r\nAutostart\t" + tw::CheckEntryPlace(*e) + "\t" + tw::CheckEntryFingerprint(*e) + "\r\n"),
                  std::string::npos)
            << file;
    EXPECT_EQ(f.Check().Entries().size(), 3u);
    // Nine rows less two entries and the Winsock band. The Run band stays, as the foreign name is
    // still under it and moves up to row 1.
    EXPECT_EQ(List().Count(), 6) << "the rows and the Winsock group's band went";
    EXPECT_EQ(List().ItemText(1, 1), kForeignName);
    EXPECT_EQ(f.SettingsPage->comboIgnored->ItemCount(), 2);
    EXPECT_EQ(f.SettingsPage->comboIgnored->ItemText(0), "Autostart: " + tw::CheckEntryPlace(pest));
}

// The check itself, over the Wine registry: a value planted in the Run key
// is listed, and once always ignored the next check leaves it out.
TEST_F(CheckPageTest, AnIgnoredEntryIsLeftOutOfTheNextCheck) {
    // Stays in the registry until the test ends, so when the second check does not list it, the
    // exclusion is the reason. The quotes and the space in the path also test the parsing: the
    // target is shown without quotes and without /q.
    const RunValue planted("TarnwickCheckPageTest", "\"C:\\no such folder\\planted.exe\" /q");
    tw::TMainForm& f = Start();
    Click(*f.ScanNowPage->btnCheck);
    const int row = RowOf("TarnwickCheckPageTest");
    ASSERT_GE(row, 0);
    EXPECT_EQ(List().ItemText(row, 4), "C:\\no such folder\\planted.exe (file missing)");
    SelectOnly({row});
    dialogs.answers = {IDYES};
    Click(*f.CheckPage->btnIgnore);
    EXPECT_EQ(RowOf("TarnwickCheckPageTest"), -1);
    Click(*f.CheckPage->btnBack);
    Click(*f.ScanNowPage->btnCheck);
    // An empty list would pass the next line for the wrong reason.
    EXPECT_GT(List().Count(), 0) << "the check listed the rest";
    EXPECT_EQ(RowOf("TarnwickCheckPageTest"), -1);
}

TEST_F(CheckPageTest, SaveAsMyBaselineWritesBaselineTxtAndMarksAgain) {
    tw::TMainForm& f = ShowSample();
    Click(*f.CheckPage->btnBaseline);
    // A second object reads the file back from disk, so the test sees what was written and not
    // what the page holds in memory.
    tw::TCheckBaseline saved(program.Path(tw::kBaselineFileName));
    saved.Load();
    ASSERT_TRUE(saved.Exists());
    for (const TCheckEntry& e : Sample()) EXPECT_EQ(saved.Compare(e), TCheckVerdict::None) << e.name;
    EXPECT_EQ(List().ItemText(kPestRow, 0), "Known pest") << "a known pest stays one";
    EXPECT_EQ(List().ItemText(kForeignRow, 0), "");
    EXPECT_EQ(List().ItemText(kChangedRow, 0), "");
    // The new and the changed entry now match the baseline and lose their flags, 3 - 2 = 1. The
    // pest matches it as well, but its verdict outranks the baseline.
    EXPECT_EQ(f.CheckPage->lblCheckState->Caption(), "5 entries, 1 flagged");
}

TEST_F(CheckPageTest, SaveLogWritesTheHeadingAndOneLineAnEntry) {
    tw::TMainForm& f = ShowSample();
    dialogs.saveAs = program.Path("check.txt");
    Click(*f.CheckPage->btnSaveLog);
    const std::string text = SavedReportText(dialogs.saveAs);
    EXPECT_EQ(text.rfind("Tarnwick system check\r\nDate: ", 0), 0u) << text;
    // The number of signatures is left open by starting at the word after it. No baseline was
    // saved in this test, hence "none".
    for (const char* line : {"\r\nProgram version: 4.0\r\n", " signatures\r\nBaseline: none\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("\r\nDatabase: "), std::string::npos) << text;
    for (const TCheckEntry& e : f.Check().Entries())
        EXPECT_NE(text.find("\r\n" + tw::CheckLogLine(e) + "\r\n"), std::string::npos) << e.name;
    // Needed beside the loop above, which takes its expected text from CheckLogLine and would not
    // notice if that function cut the data.
    EXPECT_NE(text.find(kLongData), std::string::npos) << "whole in the log too";
}

}  // namespace
}  // namespace twtest
