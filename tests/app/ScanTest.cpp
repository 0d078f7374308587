// The system scan in the real main window under Wine, driven through its
// controls: the test pest running, copies of it planted in the Windows
// directory, in chosen folders and in Program Files, a cookie in the
// user's cookie folder and the reserved key under the class registrations.
// Everything planted is removed after each test.
#include "RealProgram.h"
#include "UiTestSupport.h"

#include "BareWalks.h"
#include "Console.h"
#include "SavedReport.h"

#include "base/Failure.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "check/Baseline.h"
#include "engine/Exclusions.h"
#include "quarantine/QuarantineStore.h"
#include "refdb/Lookup.h"
#include "scan/ScanDriver.h"
#include "sys/TextForms.h"
#include "settings/Settings.h"
#include "win/RegKey.h"
#include "win/ShellFolders.h"
#include "win/Wow64.h"

#include <shlobj.h>

#include <map>
#include <memory>

namespace twtest {
namespace {

using tw::ScanPhase;
using tw::ScanState;
using tw::StopButtonAction;
using tw::TMainForm;

constexpr char kReservedKey[] = "{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}";
// A class key of the tests' own, holding the reserved key two levels down.
constexpr char kClassKey[] = "{0B6A9E52-3F1D-4C87-9E24-6D5A8C7B1F03}";
constexpr char kFileDescription[] = "Tarnwick Test Pest (harmless test program)...";
constexpr char kCookieName[] = "tester@tarnwick-test.txt";

std::string Row(const std::string& filename, const std::string& location, const std::string& description) {
    return filename + " | " + location + " | " + description;
}

std::vector<std::string> Rendered(const std::vector<tw::TReportRow>& rows) {
    std::vector<std::string> out;
    for (const tw::TReportRow& r : rows) out.push_back(Row(r.Filename, r.Location, r.Description));
    return out;
}

std::vector<std::string> ListViewRows(const tw::TListView& view) {
    std::vector<std::string> out;
    for (int r = 0; r < view.Count(); ++r) out.push_back(Row(view.ItemText(r, 0), view.ItemText(r, 1), view.ItemText(r, 2)));
    return out;
}

// The cookie files the cookie phase lists.
size_t CookieFiles(const std::string& folder) {
    size_t n = 0;
    WIN32_FIND_DATAA entry;
    const tw::UniqueFind listing(FindFirstFileA((folder + "\\*@*.txt").c_str(), &entry));
    if (listing)
        do ++n;
        while (FindNextFileA(listing.get(), &entry));
    return n;
}

// The wide form that takes a planted path exactly as it is named, a
// name ending in a dot or a blank too.
std::wstring AsIs(const std::string& path) { return L"\\\\?\\" + tw::WideOfUtf8(path); }

class ScanTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        const std::string bin = BuildBin();
        // The sample's signatures, with the digests of the pest's copies
        // that carry version resources.
        std::string digests;
        for (const char* f : {"TestPest.exe", "PlatformMakerPest.exe", "OtherMakerPest.exe"})
            digests += tw::FileMd5(bin + f) + " ";
        WriteDatabase("[Files]\r\nTestPest.exe=Tarnwick Test Pest (harmless test program)\r\n\r\n"
                      "[Checksums]\r\nTestPest.exe=" + digests + "\r\n\r\n"
                      "[OtherKill]\r\nTestPest.exe=Tarnwick Test Pest process\r\n\r\n"
                      "[Cookies]\r\ntarnwick-test-cookie=Tarnwick Test Cookie\r\n\r\n"
                      "[Registry]\r\n" + std::string(kReservedKey) + "=Tarnwick Test Registry Key\r\n");
        const auto cookies = tw::SpecialFolderPath(CSIDL_COOKIES);
        ASSERT_TRUE(cookies) << "no cookie folder";
        cookieFolder = *cookies;
        windowsDir = tw::GetWindowsDir();
        form = std::make_unique<TMainForm>(Options());
        form->Create();
        form->Show();
        ASSERT_EQ(form->Database().FileTable.Keys.size(), 1u);
        dialogs.boxes.clear();  // the update question
    }
    void TearDown() override {
        form.reset();
        keys.clear();
        for (const std::string& link : links) RemoveUnixSymlink(link);
        // Wide: a planted folder may be named outside the code page.
        for (auto it = planted.rbegin(); it != planted.rend(); ++it) {
            const std::wstring path = AsIs(*it);
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
        }
        UiTest::TearDown();
    }

    // ---- planting

    std::string Folder(const std::string& path) {
        if (CreateDirectoryW(AsIs(path).c_str(), nullptr)) planted.push_back(path);
        return path + "\\";
    }
    // A copy of a fixture as TestPest.exe in folder (with its backslash).
    std::string Plant(const std::string& folder, const char* fixture = "TestPest.exe", DWORD attributes = 0) {
        const std::string path = folder + "TestPest.exe";
        EXPECT_TRUE(CopyFileW(tw::WideOfUtf8(BuildBin() + fixture).c_str(), AsIs(path).c_str(), FALSE))
            << path;
        planted.push_back(path);
        if (attributes) SetFileAttributesA(path.c_str(), attributes);
        return path;
    }
    void PlantCookie(const std::string& name = kCookieName,
                     const std::string& content = "id=1\ntarnwick-test-cookie\ntarnwick.example/\n") {
        const std::string path = cookieFolder + "\\" + name;
        WriteFile(path, content);
        planted.push_back(path);
    }
    void PlantKeys() {
        keys.push_back(std::make_unique<TestKey>(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kReservedKey));
        ASSERT_TRUE(keys.back()->Add());
        keys.push_back(std::make_unique<TestKey>(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClassKey));
        ASSERT_TRUE(keys.back()->Add(kReservedKey));
    }
    // The rows of the planted keys, with deep scanning: each key once, under
    // the store that holds it (the machine's; the view HKEY_CLASSES_ROOT
    // once showed them a second time).
    static std::vector<std::string> KeyRows() {
        const std::string d = "Tarnwick Test Registry Key...";
        return {Row(kReservedKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID", d),
                Row(kReservedKey, std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\") + kClassKey, d)};
    }
    size_t ClassKeys() const {
        return KeysBelow(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID") +
               KeysBelow(HKEY_CURRENT_USER, "Software\\Classes\\CLSID") + KeysBelow(HKEY_CLASSES_ROOT, "TYPELIB");
    }
    std::string ProcessRow(const std::string& path) const {
        const auto& table = form->Database().ProcessTable;
        const int i = tw::FindSignature("TestPest.exe", table.Keys);
        return Row(path, "Memory", table.Values[static_cast<size_t>(i)] + "...");
    }
    std::string CookieRow() const { return Row(kCookieName, cookieFolder, "Tarnwick Test Cookie"); }

    // ---- driving the window as a user does

    void Click(tw::TWinControl& control) { SendMessageA(control.Handle(), BM_CLICK, 0, 0); }
    void Mode(tw::TRadioButton* tw::TScanPage::*mode, bool registry = true) {
        form->ScanBtnClick();
        Click(*(form->ScanNowPage->*mode));
        if (form->ScanNowPage->chkRegScan->Checked() != registry) Click(*form->ScanNowPage->chkRegScan);
    }
    void ChooseFolder(const std::string& folder) {
        dialogs.browse = [folder](const std::string&) { return std::optional<std::string>(folder); };
        form->ScanNowPage->lblSelect->Click();
        dialogs.browse = nullptr;
    }
    // Next; returns when the scan has ended.
    void Next() {
        form->ScanBtnClick();
        Click(*form->ScanNowPage->btnNext);
    }
    // Stop is clicked as a phase begins, and handled where the scan next
    // processes messages.
    void StopAt(ScanPhase phase) {
        tw::Application().PumpIntervalMs = 0;
        HWND stop = form->ScanningPage->btnStop->Handle();
        form->Scan().OnPhase = [phase, stop](ScanPhase p) {
            if (p == phase) PostMessageA(stop, BM_CLICK, 0, 0);
        };
    }
    std::string Counter(tw::TLabel* tw::TScanningPage::*label) const { return (form->ScanningPage->*label)->Caption(); }
    void ExpectCounters(const tw::TScanCounters& want) const {
        const tw::TScanCounters& c = form->Scan().Counters();
        struct Item { const char* name; int32_t got, want; tw::TLabel* tw::TScanningPage::*label; };
        const Item items[] = {{"running processes", c.RunningProcesses, want.RunningProcesses, &tw::TScanningPage::lblRP},
                              {"objects scanned", c.ObjectsScanned, want.ObjectsScanned, &tw::TScanningPage::lblOS},
                              {"recognized", c.ObjectsRecognized, want.ObjectsRecognized, &tw::TScanningPage::lblOR},
                              {"new", c.NewObjects(), want.NewObjects(), &tw::TScanningPage::lblNO},
                              {"files", c.FilesIdentified, want.FilesIdentified, &tw::TScanningPage::lblFI},
                              {"processes", c.ProcessesIdentified, want.ProcessesIdentified, &tw::TScanningPage::lblPI},
                              {"registry keys", c.RegistryKeysIdentified, want.RegistryKeysIdentified,
                               &tw::TScanningPage::lblRI}};
        for (const Item& i : items) {
            EXPECT_EQ(i.got, i.want) << i.name;
            EXPECT_EQ(Counter(i.label), tw::FormatCount(i.want)) << i.name << " as shown";
        }
    }
    void ExpectNavigation(bool enabled) const {
        for (const tw::TLabel* link : form->PageLinks()) EXPECT_EQ(link->Enabled(), enabled) << link->Name;
        for (const tw::TPictureButton* b : {form->btnScan, form->btnSettings, form->btnQuarantine, form->btnUpdate, form->btnInfo})
            EXPECT_EQ(b->Enabled(), enabled) << b->Name;
        EXPECT_TRUE(form->lbl_Website->Enabled());
        EXPECT_TRUE(form->lbl_Help->Enabled());
    }
    // The scan has ended: "Scan Complete.", the tick, the button enabled,
    // the engine at its end.
    void ExpectEnded(StopButtonAction button) const {
        const tw::TScanDriver& scan = form->Scan();
        EXPECT_EQ(scan.State(), ScanState::Ended);
        EXPECT_EQ(scan.StopButton(), button);
        EXPECT_EQ(form->ScanningPage->btnStop->Caption(), button == StopButtonAction::Report ? "Report" : "Finish");
        EXPECT_TRUE(form->ScanningPage->btnStop->Enabled());
        EXPECT_TRUE(form->ScanningPage->imgOK->Visible());
        EXPECT_EQ(form->ScanningPage->lblCurrentFile->Caption(), "Scan Complete.");
        EXPECT_EQ(scan.Phase(), ScanPhase::End);
        EXPECT_EQ(form->Notebook.PageIndex(), TMainForm::pgScanning);
        ExpectNavigation(false);
    }

    std::string cookieFolder, windowsDir;
    std::vector<std::string> planted;  // removed last to first
    std::vector<std::string> links;    // removed first
    std::vector<std::unique_ptr<TestKey>> keys;
};

TEST_F(ScanTest, SmartScanFindsEveryKindInOrder) {
    Pests pests(program.Path("TestPest.exe"));
    CopyFileA((BuildBin() + "TestPest.exe").c_str(), pests.Exe().c_str(), FALSE);
    pests.Start(1);
    Plant(windowsDir + "\\");
    PlantCookie();
    PlantKeys();
    std::vector<std::string> images;
    tw::ListRunningImages(images);
    const int32_t scansBefore = form->Options().Stats.TotalScans;

    Mode(&tw::TScanPage::chkQuick);
    Next();

    std::vector<std::string> want = {ProcessRow(pests.Exe()), CookieRow(),
                                     Row("TestPest.exe", windowsDir, kFileDescription)};
    for (const std::string& r : KeyRows()) want.push_back(r);
    EXPECT_EQ(Rendered(form->Scan().Rows()), want);
    EXPECT_EQ(ListViewRows(*form->ReportPage->Report), want) << "the list shows the rows";

    tw::TScanCounters counters;
    counters.RunningProcesses = static_cast<int32_t>(images.size());
    counters.ObjectsScanned =
        static_cast<int32_t>(CookieFiles(cookieFolder) + FilesBelow(windowsDir + "\\", tw::SystemFolderAlias()) + ClassKeys());
    counters.ObjectsRecognized = 5;
    counters.ProcessesIdentified = 1;
    counters.FilesIdentified = 2;
    counters.RegistryKeysIdentified = 2;
    ExpectCounters(counters);
    EXPECT_EQ(form->ScanningPage->lblNO->Color(), tw::clRed);
    EXPECT_EQ(form->ScanningPage->Label25->Color(), tw::clRed);
    ExpectEnded(StopButtonAction::Report);
    EXPECT_TRUE(form->Scan().ScanFolder.empty()) << "emptied when the walk began";

    // The statistics, on the Status page at once.
    EXPECT_EQ(form->Options().Stats.TotalScans, scansBefore + 1);
    EXPECT_EQ(form->StatusPage->lblTotalScans->Caption(), tw::FormatCount(scansBefore + 1));
    EXPECT_TRUE(form->Options().Stats.HasLastScan());
    EXPECT_EQ(form->StatusPage->lblLastSystemScan->Caption(), tw::FormatDateTime(form->Options().Stats.LastScan));
    EXPECT_FALSE(form->Monitor().ProcessTimer.Enabled()) << "the monitor is off";
    EXPECT_TRUE(dialogs.boxes.empty());

    // Report: the rows on page 7; the navigation stays off.
    Click(*form->ScanningPage->btnStop);
    EXPECT_EQ(form->Notebook.PageIndex(), TMainForm::pgReport);
    EXPECT_EQ(form->lblStatus->Caption(), "Report");
    EXPECT_EQ(form->Scan().State(), ScanState::Reviewing);
    EXPECT_EQ(form->ScanningPage->btnStop->Caption(), "Report");
    ExpectNavigation(false);
    EXPECT_EQ(form->ReportPage->Report->ColumnCaption(1), "Location");
}

TEST_F(ScanTest, FolderScanReportsWhatItShould) {
    const std::string top = program.Dir();
    Plant(top);
    Plant(Folder(top + "Quarantine"));  // skipped
    Plant(Folder(top + "Quarantine\\Inner"));
    Plant(Folder(top + "Other"), "OtherMakerPest.exe");
    Plant(Folder(top + "System"), "TestPest.exe", FILE_ATTRIBUTE_SYSTEM);
    Plant(Folder(top + "Platform"), "PlatformMakerPest.exe");
    links.push_back(top + "Other\\loop");
    ASSERT_TRUE(MakeUnixSymlink(links.back(), top)) << "no symbolic link under Wine";

    Mode(&tw::TScanPage::chkSelect, false);
    ChooseFolder(top);
    EXPECT_EQ(form->Scan().ScanFolder, top);
    Next();

    // Walk order is the file system's; what is found is fixed. The file
    // lying directly in the quarantine folder is neither found nor counted.
    std::vector<std::string> got = Rendered(form->Scan().Rows());
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = {Row("TestPest.exe", top.substr(0, top.size() - 1), kFileDescription),
                                     Row("TestPest.exe", top + "Other", kFileDescription),
                                     Row("TestPest.exe", top + "Quarantine\\Inner", kFileDescription)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    tw::TScanCounters counters;
    counters.ObjectsScanned = static_cast<int32_t>(CookieFiles(cookieFolder) + FilesBelow(top) - 1);
    counters.ObjectsRecognized = counters.FilesIdentified = 3;
    counters.RunningProcesses = form->Scan().Counters().RunningProcesses;
    ExpectCounters(counters);
    ExpectEnded(StopButtonAction::Report);
    EXPECT_TRUE(form->Scan().ScanFolder.empty());

    // The browser opens on the folder confirmed last time; cancelled, the
    // folder stays as it was.
    std::string openedOn;
    dialogs.browse = [&](const std::string& selected) {
        openedOn = selected;
        return std::optional<std::string>();
    };
    Click(*form->ScanNowPage->chkQuick);
    form->ScanNowPage->lblSelect->Click();
    EXPECT_EQ(openedOn, top);
    EXPECT_TRUE(form->ScanNowPage->chkSelect->Checked());
    EXPECT_TRUE(form->Scan().ScanFolder.empty());
}

// What a user does after a scan: Report, then Repair or Cancel, on the four
// kinds of row the scan found.
TEST_F(ScanTest, RepairAndCancelAfterAScan) {
    const std::string top = Folder(program.Path("scanned"));
    for (const bool repair : {false, true}) {
        SCOPED_TRACE(repair ? "repair" : "cancel");
        Pests pests(program.Path("TestPest.exe"));
        CopyFileA((BuildBin() + "TestPest.exe").c_str(), pests.Exe().c_str(), FALSE);
        pests.Start(2);
        const std::string file = Plant(top);
        PlantCookie();
        keys.clear();
        PlantKeys();
        const tw::TStatistics before = form->Options().Stats;

        Mode(&tw::TScanPage::chkSelect);
        ChooseFolder(top);
        Next();
        ASSERT_EQ(form->Scan().Rows().size(), 5u) << "a process, a cookie, a file and two keys, each once";
        Click(*form->ScanningPage->btnStop);  // "Report"
        ASSERT_EQ(form->Notebook.PageIndex(), TMainForm::pgReport);
        dialogs.boxes.clear();

        if (!repair) {
            dialogs.answers = {IDNO};
            Click(*form->ReportPage->btnCancel);
            EXPECT_EQ(form->Notebook.PageIndex(), TMainForm::pgReport) << "No keeps the report";
            ExpectNavigation(false);
            dialogs.answers = {IDYES};
            Click(*form->ReportPage->btnCancel);
            ASSERT_EQ(dialogs.boxes.size(), 2u);
            EXPECT_EQ(dialogs.boxes[0].text, "Are you sure you want to cancel and not repair?");
            EXPECT_TRUE(pests.AnyRunning());
            EXPECT_TRUE(tw::IsFile(file));
            EXPECT_TRUE(tw::IsFile(cookieFolder + "\\" + kCookieName));
            tw::RegKey kept;
            EXPECT_TRUE(kept.Open(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kReservedKey).c_str()));
            EXPECT_EQ(form->Options().Stats.ObjectsRemoved, before.ObjectsRemoved);
            EXPECT_EQ(form->Options().Stats.ObjectsQuarantined, before.ObjectsQuarantined);
        } else {
            Click(*form->ReportPage->btnRepair);
            ASSERT_EQ(dialogs.boxes.size(), 1u) << "one summary";
            EXPECT_EQ(dialogs.boxes[0].text, "Repair is done.\n\n1 process(es) ended.\n2 file(s) moved into "
                                             "quarantine.\n2 registry key(s) saved into quarantine and deleted.");
            EXPECT_EQ(dialogs.boxes[0].caption, "Repair");
            EXPECT_TRUE(pests.AllEnded()) << "both copies";
            EXPECT_FALSE(tw::IsFile(file));
            EXPECT_TRUE(tw::IsFile(program.Path("Quarantine\\TestPest.exe")));
            EXPECT_TRUE(tw::IsFile(program.Path(std::string("Quarantine\\") + kCookieName)));
            tw::RegKey gone;
            EXPECT_FALSE(gone.Open(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kReservedKey).c_str()));
            EXPECT_FALSE(gone.Open(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kClassKey + "\\" + kReservedKey).c_str()));
            // The two files and the two keys are held: the keys' copies
            // can be put back.
            EXPECT_EQ(form->Options().Stats.ObjectsRemoved, before.ObjectsRemoved);
            EXPECT_EQ(form->Options().Stats.ObjectsQuarantined, before.ObjectsQuarantined + 4);
            EXPECT_EQ(form->StatusPage->lblObjectsQuarantined->Caption(),
                      tw::FormatCount(before.ObjectsQuarantined + 4));
            EXPECT_EQ(form->StatusPage->lblObjectsRemoved->Caption(), tw::FormatCount(before.ObjectsRemoved));
            EXPECT_EQ(form->QuarantinePage->Quarantine->Count(), 4);
            EXPECT_EQ(form->QuarantinePage->lblQuarantine->Caption(), "There are 4 object(s) in quarantine.");
            EXPECT_TRUE(form->QuarantinePage->btnEmpty->Enabled());
            EXPECT_EQ(History(), std::vector<std::string>{std::string(tw::history::kRepair) +
                                                           ": 1 process(es) ended. 2 file(s) moved into quarantine. 2 "
                                                           "registry key(s) saved into quarantine and deleted."})
                << "the summary kept, on one line";
            planted.clear();  // gone into quarantine
        }
        // Both end where a user can go on: the Status page, navigation back.
        EXPECT_EQ(form->Notebook.PageIndex(), TMainForm::pgStatus);
        EXPECT_EQ(form->lblStatus->Caption(), "Welcome to Tarnwick");
        ExpectNavigation(true);
        EXPECT_EQ(form->ScanningPage->btnStop->Caption(), "Stop");
        EXPECT_EQ(form->Scan().State(), ScanState::Ready);
        EXPECT_EQ(form->ReportPage->Report->Count(), 5) << "the rows stay until the next scan";
    }
}

TEST_F(ScanTest, FolderCheckWithoutAFolderWarns) {
    const tw::TStatistics before = form->Options().Stats;
    Mode(&tw::TScanPage::chkSelect);
    Next();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "You must select a path first! Press the \"Select\" link to choose the path to scan.");
    EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
    EXPECT_EQ(dialogs.boxes[0].flags, UINT(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(form->Options().Stats.TotalScans, before.TotalScans);
    EXPECT_EQ(form->Options().Stats.LastScan, before.LastScan);
    EXPECT_EQ(form->Notebook.PageIndex(), TMainForm::pgScanNow);
    EXPECT_EQ(form->Scan().State(), ScanState::Ready);
    ExpectNavigation(true);
}

// With no database to recognise anything by, a scan would end in the tick
// and "0 found" whatever is planted: Next refuses, says why in the load's
// own words, and offers the Live Update (Yes opens it, No does nothing).
// The memory monitor, switched on over such a database, says it recognises
// nothing rather than "Loaded".
TEST_F(ScanTest, NextRefusesWithoutAUsableDatabase) {
    const std::string tmp = fs::temp_directory_path().string();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string reason;  // empty: the text of the box the load's failure showed
    } cases[] = {
        {"no file", [&] { tw::RemoveFile(program.Path("Reference.dat")); },
         "Database NOT loaded. Unable to find file."},
        // Deciphers to a few bytes of the first section, no signature among them.
        {"cut short", [&] {
             CopySampleDatabase();
             WriteFile(program.Path("Reference.dat"), ReadFile(program.Path("Reference.dat")).substr(0, 16));
         }, "It holds no signatures."},
        {"garbage", [&] { WriteFile(program.Path("Reference.dat"), std::string("\x01\xFFnot a database\x1A", 17)); },
         "It holds no signatures."},
        {"load failed", [&] { CopySampleDatabase(); SetEnv("TMP", program.Path("no such folder")); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        dialogs.boxes.clear();
        c.prepare();
        Start();
        SetEnv("TMP", tmp);
        ASSERT_FALSE(dialogs.boxes.empty());
        const std::string reason = c.reason.empty() ? dialogs.boxes[0].text : c.reason;
        dialogs.boxes.clear();

        std::vector<int> pages;
        form->Notebook.OnPageChanged = [&, then = form->Notebook.OnPageChanged] {
            pages.push_back(form->Notebook.PageIndex());
            then();
        };
        std::vector<std::string> modal;
        tw::Application().OnModalShow = [&](tw::TForm& dialog) {
            modal.push_back(dialog.Text());
            dialog.Close();
        };
        const tw::TStatistics before = form->Options().Stats;
        Mode(&tw::TScanPage::chkQuick, false);
        dialogs.answers = {IDNO};
        Next();
        dialogs.answers = {IDYES};
        Next();
        tw::Application().OnModalShow = nullptr;

        ASSERT_EQ(dialogs.boxes.size(), 2u);
        for (const Box& box : dialogs.boxes) {
            EXPECT_EQ(box.text, "Tarnwick cannot scan: the reference data file could not be used. " + reason +
                                    "\n\nUpdate it now? Live Update downloads a new one, or takes one you have "
                                    "through \"From File...\".");
            EXPECT_EQ(box.caption, "Warning");
            EXPECT_EQ(box.flags, UINT(MB_YESNO | MB_ICONWARNING));
            EXPECT_EQ(box.owner, form->Handle());
        }
        EXPECT_EQ(modal, std::vector<std::string>{"Update"}) << "No does nothing; Yes opens the Live Update";
        EXPECT_EQ(std::count(pages.begin(), pages.end(), int(TMainForm::pgScanning)), 0);
        EXPECT_EQ(form->Notebook.PageIndex(), TMainForm::pgScanNow);
        EXPECT_EQ(form->Scan().State(), ScanState::Ready);
        EXPECT_EQ(form->Options().Stats.TotalScans, before.TotalScans);
        EXPECT_EQ(form->Options().Stats.LastScan, before.LastScan);
        ExpectNavigation(true);

        form->Monitor().lblAMEnableClick();
        ASSERT_TRUE(form->Monitor().IsOn());
        EXPECT_EQ(form->MonitorPage->lblAM->Caption(), "Enabled, but it cannot recognise anything.");
        EXPECT_EQ(form->MonitorPage->lblAM->Color(), tw::clRed);
        EXPECT_EQ(form->StatusPage->lblAMStatus->Caption(), "Recognises nothing");
        EXPECT_EQ(form->StatusPage->lblAMStatus->Color(), tw::clRed);
        form->Monitor().DisableMonitor();
        EXPECT_EQ(form->StatusPage->lblAMStatus->Caption(), "Not loaded");
    }
}

// The saved report and Database Details count the signatures alike, the
// total the sum of the kinds listed, cookies among them (the report once
// said 5 where the page said 4).
TEST_F(ScanTest, TheReportCountsTheSignaturesAsTheDetailsPageDoes) {
    form.reset();
    CopySampleDatabase();
    Start();
    const std::string top = Folder(program.Path("scanned"));
    Plant(top);
    Mode(&tw::TScanPage::chkSelect, false);
    ChooseFolder(top);
    Next();
    Click(*form->ScanningPage->btnStop);  // "Report"
    ASSERT_FALSE(form->Scan().Findings().empty());
    dialogs.saveAs = program.Path("saved.txt");
    Click(*form->ReportPage->btnSave);
    const std::string text = SavedReportText(dialogs.saveAs);

    const std::vector<std::string> lines = form->DetailsPage->DetailsMemo->Lines();
    long long kinds = 0;
    std::string total;
    for (const std::string& line : lines) {
        const size_t colon = line.find(" signatures: ");
        if (line.rfind("Total ", 0) != 0 || colon == std::string::npos) continue;
        const std::string count = line.substr(colon + 13);
        if (line.rfind("Total signatures: ", 0) == 0)
            total = count;
        else
            kinds += std::stoll(count);
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Total cookie signatures: 1"), lines.end());
    EXPECT_EQ(total, std::to_string(kinds));
    EXPECT_EQ(total, "5");
    const size_t at = text.find("\r\nDatabase: ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string heading = text.substr(at + 2, text.find("\r\n", at + 2) - at - 2);
    EXPECT_EQ(heading.substr(heading.rfind(", ")), ", " + total + " signatures") << heading;
}

// What the folder browser showed, looked at from a timer while it runs
// its own loop, and answered once it shows the path expected (or, with
// none expected, after a few ticks): it fills itself in after it appears.
// The timer and the enumerations are named CALLBACKs: a lambda converts to
// a pointer without the system's calling convention, which i686 refuses.
struct BrowserSeen {
    std::string expect;
    std::vector<std::string> texts;
    int ticks = 0;
    int answer = IDOK;
    bool Shows(const std::string& path) const {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return tw::SameName(t, path); });
    }
};
BrowserSeen browserSeen;

BOOL CALLBACK FindShownDialog(HWND hwnd, LPARAM p) {
    char cls[32] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    if (std::string(cls) != "#32770" || !IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(p) = hwnd;
    return FALSE;
}

BOOL CALLBACK KeepControlText(HWND child, LPARAM) {
    char text[MAX_PATH] = "";
    GetWindowTextA(child, text, sizeof text);
    browserSeen.texts.push_back(text);
    return TRUE;
}

void CALLBACK LookAtBrowser(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    ++browserSeen.ticks;
    browserSeen.texts.clear();
    EnumChildWindows(dialog, KeepControlText, 0);
    const bool ready = browserSeen.expect.empty() ? browserSeen.ticks >= 5 : browserSeen.Shows(browserSeen.expect);
    if (!ready && browserSeen.ticks < 50) return;
    KillTimer(nullptr, id);
    PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(browserSeen.answer), 0);
}

// The shell's own browser: opened on the folder confirmed before, showing
// its path, with no new-folder button.
TEST_F(ScanTest, TheRealFolderBrowser) {

    // The first time nothing is selected; cancelled, nothing changes.
    browserSeen = BrowserSeen{};
    browserSeen.answer = IDCANCEL;
    SetTimer(nullptr, 0, 100, LookAtBrowser);
    form->ScanNowPage->lblSelect->Click();
    ASSERT_GT(browserSeen.ticks, 0) << "no browser";
    EXPECT_TRUE(form->Scan().ScanFolder.empty());
    EXPECT_FALSE(browserSeen.Shows(program.Dir().substr(0, program.Dir().size() - 1)));

    const std::string folder = Folder(program.Path("Chosen"));
    const std::string chosen = folder.substr(0, folder.size() - 1);
    form->Scan().FolderDialog.Folder = chosen;  // as if confirmed before
    browserSeen = BrowserSeen{};
    browserSeen.expect = chosen;
    SetTimer(nullptr, 0, 100, LookAtBrowser);
    form->ScanNowPage->lblSelect->Click();
    ASSERT_GT(browserSeen.ticks, 0) << "no browser";
    EXPECT_TRUE(browserSeen.Shows(chosen)) << "the status line shows the selected folder's path";
    for (const std::string& t : browserSeen.texts) EXPECT_EQ(t.find("New Folder"), std::string::npos) << t;
    EXPECT_TRUE(tw::SameName(form->Scan().ScanFolder, chosen)) << form->Scan().ScanFolder;
}

void CALLBACK ConfirmBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog || ++browserSeen.ticks < 3) return;
    KillTimer(nullptr, id);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

// The system's save box, given a place in a folder named outside the code
// page, answers with that place, not with question marks.
TEST_F(ScanTest, TheRealSaveBoxKeepsAUnicodeFolder) {
    const std::string folder = Folder(program.Path("\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"));
    browserSeen = BrowserSeen{};
    SetTimer(nullptr, 0, 100, ConfirmBox);
    tw::Dialogs system;
    const std::optional<std::string> chosen =
        system.SaveFile(form->Handle(), "Save report", "Text files (*.txt)\0*.txt\0", folder + "report.txt", "txt");
    ASSERT_GT(browserSeen.ticks, 0) << "no save box";
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(tw::SameName(*chosen, folder + "report.txt")) << *chosen;
}

TEST_F(ScanTest, CompleteScanWalksProgramFilesThenEveryFixedDrive) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter == 'C') continue;
        ASSERT_FALSE(tw::IsFixedDrive(letter))
            << letter << ": is a fixed drive; a complete scan would walk it (scripts/common.sh marks z: as a "
                          "network drive)";
    }
    const std::string programFiles = windowsDir.substr(0, windowsDir.find_last_of('\\') + 1) + "Program Files\\";
    Plant(programFiles);
    const std::string inWindows = Plant(windowsDir + "\\");
    PlantKeys();

    Mode(&tw::TScanPage::chkComplete, false);
    Next();

    const std::vector<std::string> rows = Rendered(form->Scan().Rows());
    const std::string pf = Row("TestPest.exe", programFiles.substr(0, programFiles.size() - 1), kFileDescription);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], pf) << "Program Files first";
    // Reported once: two rows once made Repair warn about the file it had
    // just moved.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), pf), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), Row("TestPest.exe", windowsDir, kFileDescription)), 1);
    for (const std::string& r : rows) EXPECT_EQ(r.find("Z:"), std::string::npos) << r;
    tw::TScanCounters counters = form->Scan().Counters();
    // Program Files is walked on its own and not again as part of its
    // drive: each file of the drive is handed to the check once, and each
    // planted file is read for its checksum once (the only files of the
    // tests' prefix whose names the database knows).
    EXPECT_EQ(counters.FilesWalked, static_cast<int32_t>(FilesBelow("C:\\", tw::SystemFolderAlias())));
    EXPECT_EQ(counters.FilesRead, 2);
    counters.ObjectsScanned =
        static_cast<int32_t>(CookieFiles(cookieFolder) + FilesBelow("C:\\", tw::SystemFolderAlias()));
    counters.RegistryKeysIdentified = 0;  // "Scan registry" unchecked
    EXPECT_EQ(counters.FilesIdentified, static_cast<int32_t>(rows.size()));
    ExpectCounters(counters);
    ExpectEnded(StopButtonAction::Report);

    // Repair moves each file once and has nothing to warn about.
    Click(*form->ScanningPage->btnStop);  // "Report"
    dialogs.boxes.clear();
    Click(*form->ReportPage->btnRepair);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Repair is done.\n\n2 file(s) moved into quarantine.");
    EXPECT_FALSE(tw::IsFile(programFiles + "TestPest.exe"));
    EXPECT_FALSE(tw::IsFile(inWindows));
    EXPECT_EQ(form->QuarantinePage->Quarantine->Count(), 2);
}

// A complete scan is measured by the files the last complete one walked to
// its end. The first has no figure: its bar steps by phase, it says so, and
// it leaves its count, which the program writes with the statistics. The
// next moves through its files from 0, holds near the end while the
// registry is walked, and fills at the end. A stopped one leaves the figure
// as it was, and its bar where the stop found it.
TEST_F(ScanTest, ACompleteScanIsMeasuredByTheLastOne) {
    tw::TStatistics& stats = form->Options().Stats;
    ASSERT_FALSE(stats.HasCompleteScanFiles()) << "a fresh program has no figure";
    tw::TScanningPage& page = *form->ScanningPage;
    const HWND bar = page.barProgress->Handle();
    const auto position = [bar] { return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)); };
    std::map<ScanPhase, int> at;
    std::map<ScanPhase, std::string> note;
    form->Scan().OnPhase = [&](ScanPhase p) {
        at[p] = position();
        note[p] = page.lblEstimate->Caption();
        EXPECT_EQ(page.lblElapsed->Caption().rfind("Elapsed: ", 0), 0u) << page.lblElapsed->Caption();
    };
    const int32_t cookies = static_cast<int32_t>(CookieFiles(cookieFolder));
    const int end = tw::TProgressBar::kRange;

    // Without the registry: three phases.
    Mode(&tw::TScanPage::chkComplete, false);
    Next();
    const std::map<ScanPhase, int> stepped = {{ScanPhase::Processes, 0},
                                              {ScanPhase::Cookies, end / 3},
                                              {ScanPhase::Files, 2 * end / 3},
                                              {ScanPhase::End, end}};
    EXPECT_EQ(at, stepped);
    EXPECT_EQ(position(), end) << "filled at the end";
    EXPECT_EQ(note[ScanPhase::Files], "No estimate yet: this is the first complete scan.");
    const int32_t walked = form->Scan().Counters().FilesWalked;
    EXPECT_EQ(walked, form->Scan().Counters().ObjectsScanned - cookies) << "the files, not the cookies";
    ASSERT_GT(walked, 0);
    EXPECT_EQ(stats.CompleteScanFiles, walked);
    Click(*page.btnStop);  // "Finish"

    // Measured against a last scan that walked twice as many files, with
    // the registry.
    stats.CompleteScanFiles = 2 * walked;
    at.clear();
    Mode(&tw::TScanPage::chkComplete, true);
    Next();
    EXPECT_EQ(at[ScanPhase::Processes], 0);
    EXPECT_EQ(at[ScanPhase::Files], 0);
    EXPECT_EQ(at[ScanPhase::Registry], end * 99 / 100) << "the files done, held until the end";
    EXPECT_EQ(position(), end);
    EXPECT_EQ(note[ScanPhase::Registry],
              "Measured against the last complete scan: " + tw::FormatCount(2 * walked) + " files.");
    EXPECT_EQ(stats.CompleteScanFiles, form->Scan().Counters().FilesWalked) << "measured anew";
    Click(*page.btnStop);

    // Stopped as the files begin: the figure stays, the bar stays short.
    stats.CompleteScanFiles = 2 * walked;
    StopAt(ScanPhase::Files);
    Mode(&tw::TScanPage::chkComplete, false);
    Next();
    ExpectEnded(StopButtonAction::Finish);
    EXPECT_EQ(stats.CompleteScanFiles, 2 * walked) << "a stopped scan measures nothing";
    EXPECT_LT(position(), end / 10);
    Click(*page.btnStop);

    // Kept in Tarnwick.ini beside the other statistics.
    form.reset();
    char stored[32] = "";
    GetPrivateProfileStringA("General", "CompleteScanFiles", "", stored, sizeof stored,
                             program.Path("Tarnwick.ini").c_str());
    EXPECT_EQ(std::string(stored), std::to_string(2 * walked));
}

// A control as a failure names it: its caption, or where it lies.
std::string Describe(const tw::TControl& control) {
    if (const auto* label = dynamic_cast<const tw::TLabel*>(&control); label && !label->Caption().empty())
        return "\"" + label->Caption() + "\"";
    const RECT& r = control.Bounds();
    return "the control at " + std::to_string(r.left) + "," + std::to_string(r.top);
}

// The Scanning page's controls, the tick shown at the end among them, lie
// apart at the window's own size and at a larger one.
TEST_F(ScanTest, TheScanningPageKeepsItsControlsApart) {
    tw::TScanningPage& page = *form->ScanningPage;
    page.imgOK->SetVisible(true);
    const std::pair<int, int> sizes[] = {{642, 460}, {1000, 700}};
    for (const auto& [w, h] : sizes) {
        SetWindowPos(form->Handle(), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
        const RECT client = page.ClientRect();
        const auto& controls = page.Controls();
        for (size_t i = 0; i < controls.size(); ++i) {
            const RECT& a = controls[i]->Bounds();
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= client.right && a.bottom <= client.bottom)
                << w << "x" << h << ": control " << i << " (" << Describe(*controls[i]) << ") leaves the page";
            for (size_t j = i + 1; j < controls.size(); ++j) {
                RECT both;
                EXPECT_FALSE(IntersectRect(&both, &a, &controls[j]->Bounds()))
                    << w << "x" << h << ": " << Describe(*controls[i]) << " and " << Describe(*controls[j])
                    << " overlap";
            }
        }
    }
    page.imgOK->SetVisible(false);
}

// The bar's position and the line under it, from what the scan has walked.
TEST(ScanProgress, PositionsAndNotes) {
    using tw::ScanKind;
    const int end = tw::TProgressBar::kRange, hold = end * 99 / 100;
    struct Case {
        const char* name;
        ScanKind kind;
        bool registry;
        ScanPhase phase;
        int32_t walked, last;
        int position;
        const char* note;
    };
    const char* measured = "Measured against the last complete scan: 1,000 files.";
    const Case cases[] = {
        {"a smart scan steps by phase", ScanKind::Smart, true, ScanPhase::Cookies, 0, 1000, end / 4, ""},
        {"its files, whatever they number", ScanKind::Smart, true, ScanPhase::Files, 500, 1000, end / 2, ""},
        {"its registry", ScanKind::Smart, true, ScanPhase::Registry, 900, 1000, 3 * end / 4, ""},
        {"a folder scan without the registry", ScanKind::Folder, false, ScanPhase::Files, 5, 0, 2 * end / 3, ""},
        {"its end", ScanKind::Folder, false, ScanPhase::End, 5, 0, end, ""},
        {"the first complete scan", ScanKind::Complete, true, ScanPhase::Files, 400, 0, end / 2,
         "No estimate yet: this is the first complete scan."},
        {"a measured scan's processes", ScanKind::Complete, true, ScanPhase::Processes, 0, 1000, 0, measured},
        {"a measured scan's cookies", ScanKind::Complete, true, ScanPhase::Cookies, 0, 1000, 0, measured},
        {"a measured scan's first file", ScanKind::Complete, true, ScanPhase::Files, 1, 1000, 1, measured},
        {"half its files", ScanKind::Complete, false, ScanPhase::Files, 500, 1000, end / 2, measured},
        {"just short of the hold", ScanKind::Complete, true, ScanPhase::Files, 989, 1000, 989, measured},
        {"as many files as last time", ScanKind::Complete, true, ScanPhase::Files, 1000, 1000, hold, measured},
        {"more files than last time", ScanKind::Complete, true, ScanPhase::Files, 3000, 1000, hold,
         "More files than the last complete scan walked (1,000)."},
        {"the registry after the files", ScanKind::Complete, true, ScanPhase::Registry, 700, 1000, hold, measured},
        {"the end", ScanKind::Complete, true, ScanPhase::End, 3000, 1000, end, measured},
        // Files times the range passes 32 bits long before a counter does.
        {"a figure of millions", ScanKind::Complete, true, ScanPhase::Files, 3000000, 6000000, end / 2,
         "Measured against the last complete scan: 6,000,000 files."},
    };
    for (const Case& c : cases) {
        tw::TScanProgress p;
        p.kind = c.kind;
        p.registry = c.registry;
        p.phase = c.phase;
        p.filesWalked = c.walked;
        p.lastCompleteFiles = c.last;
        EXPECT_EQ(tw::ProgressPosition(p), c.position) << c.name;
        EXPECT_EQ(tw::ProgressNote(p), c.note) << c.name;
    }
}

// The time left for the files, from the pace of a measured file phase, once
// the pace says something.
TEST(ScanProgress, TimeLeftForTheFiles) {
    struct Case { const char* name; ScanPhase phase; int32_t walked; DWORD ms; const char* note; };
    const char* measured = "Measured against the last complete scan: 1,000 files.";
    const Case cases[] = {
        {"half the files in a minute", ScanPhase::Files, 500, 60000, "About 1 minute left for the files."},
        {"a tenth in ten seconds", ScanPhase::Files, 100, 10000, "About 2 minutes left for the files."},
        {"nearly done", ScanPhase::Files, 900, 20000, "Less than a minute left for the files."},
        {"a tenth in an hour", ScanPhase::Files, 100, 3600000, "About 540 minutes left for the files."},
        {"fewer than a twentieth", ScanPhase::Files, 49, 60000, measured},
        {"a twentieth", ScanPhase::Files, 50, 60000, "About 19 minutes left for the files."},
        {"under ten seconds", ScanPhase::Files, 500, 9999, measured},
        {"the registry, which nothing measures", ScanPhase::Registry, 1000, 60000, measured},
        {"more files than last time", ScanPhase::Files, 1001, 60000,
         "More files than the last complete scan walked (1,000)."},
    };
    for (const Case& c : cases) {
        tw::TScanProgress p;
        p.kind = tw::ScanKind::Complete;
        p.phase = c.phase;
        p.filesWalked = c.walked;
        p.lastCompleteFiles = 1000;
        p.filesMs = c.ms;
        EXPECT_EQ(tw::ProgressNote(p), c.note) << c.name;
    }
}

TEST(ScanProgress, ElapsedTime) {
    struct Case { DWORD ms; const char* text; };
    const Case cases[] = {{0, "Elapsed: 0:00"},           {999, "Elapsed: 0:00"},
                          {42000, "Elapsed: 0:42"},       {725000, "Elapsed: 12:05"},
                          {3599999, "Elapsed: 59:59"},    {3723000, "Elapsed: 1:02:03"},
                          {4294967295u, "Elapsed: 1193:02:47"}};
    for (const Case& c : cases) EXPECT_EQ(tw::ElapsedText(c.ms), c.text) << c.ms;
}

// Stop in each phase, with what the scan then still does; the next scan
// runs in full.
TEST_F(ScanTest, StopInEachPhase) {
    Pests pests(program.Path("TestPest.exe"));
    CopyFileA((BuildBin() + "TestPest.exe").c_str(), pests.Exe().c_str(), FALSE);
    pests.Start(1);
    PlantCookie();
    PlantKeys();
    const std::string folder = Folder(program.Path("Scanned"));
    Plant(folder);
    WriteFile(folder + "plain.txt", "nothing");
    planted.push_back(folder + "plain.txt");
    const int32_t cookies = static_cast<int32_t>(CookieFiles(cookieFolder));

    struct Case {
        const char* name;
        ScanPhase phase;
        tw::TRadioButton* tw::TScanPage::*mode;
        StopButtonAction button;
        int32_t scanned;  // counted before the stop took effect
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // Handled inside the first lookup, before the pest was found: the
        // phase runs on and finds it, and the caption chosen at the press
        // stays.
        {"process phase", ScanPhase::Processes, &tw::TScanPage::chkSelect, StopButtonAction::Finish, 0,
         {ProcessRow(pests.Exe())}},
        {"cookie phase", ScanPhase::Cookies, &tw::TScanPage::chkSelect, StopButtonAction::Report, 0,
         {ProcessRow(pests.Exe())}},
        // The file being checked at the press is finished.
        {"file phase", ScanPhase::Files, &tw::TScanPage::chkSelect, StopButtonAction::Report, cookies + 1,
         {ProcessRow(pests.Exe()), CookieRow()}},
        {"file phase of a complete scan", ScanPhase::Files, &tw::TScanPage::chkComplete, StopButtonAction::Report,
         cookies + 1, {ProcessRow(pests.Exe()), CookieRow()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode(c.mode);
        form->Scan().ScanFolder = folder;
        StopAt(c.phase);
        Next();
        ExpectEnded(c.button);
        EXPECT_EQ(form->Scan().Counters().ObjectsScanned, c.scanned);
        EXPECT_EQ(form->Scan().Counters().RegistryKeysIdentified, 0) << "the registry phase did nothing";
        std::vector<std::string> rows = Rendered(form->Scan().Rows());
        if (c.phase == ScanPhase::Files && rows.size() == 3) rows.pop_back();  // the file at the press
        EXPECT_EQ(rows, c.rows);
        // Back to the Status page.
        Click(*form->ScanningPage->btnStop);
        if (c.button == StopButtonAction::Report) form->Scan().EndReview();
        EXPECT_EQ(form->Scan().State(), ScanState::Ready);
        ExpectNavigation(true);
    }

    // In the registry phase Stop only asks: the button keeps "Stop", the
    // walk unwinds, the roots not begun are not walked, and the end step
    // sets the caption.
    Mode(&tw::TScanPage::chkSelect);
    form->Scan().ScanFolder = folder;
    bool checked = false;
    form->Scan().OnPhase = [&](ScanPhase p) {
        if (p != ScanPhase::Registry) return;
        form->Scan().btnStopClick();
        checked = true;
        EXPECT_TRUE(form->Scan().Engine().Stopped());
        EXPECT_EQ(form->Scan().StopButton(), StopButtonAction::Stop);
        EXPECT_EQ(form->ScanningPage->btnStop->Caption(), "Stop");
        EXPECT_TRUE(form->ScanningPage->btnStop->Enabled());
        EXPECT_EQ(form->Scan().State(), ScanState::Scanning);
    };
    Next();
    EXPECT_TRUE(checked);
    ExpectEnded(StopButtonAction::Report);
    EXPECT_EQ(form->Scan().Counters().ObjectsScanned, cookies + 2) << "no key examined";
    EXPECT_EQ(form->Scan().Counters().RegistryKeysIdentified, 0);
    Click(*form->ScanningPage->btnStop);
    form->Scan().EndReview();

    // The next scan runs every phase in full.
    form->Scan().OnPhase = nullptr;
    tw::Application().PumpIntervalMs = 10;
    Mode(&tw::TScanPage::chkSelect);
    form->Scan().ScanFolder = folder;
    Next();
    std::vector<std::string> want = {ProcessRow(pests.Exe()), CookieRow(),
                                     Row("TestPest.exe", folder.substr(0, folder.size() - 1), kFileDescription)};
    for (const std::string& r : KeyRows()) want.push_back(r);
    EXPECT_EQ(Rendered(form->Scan().Rows()), want);
    EXPECT_EQ(form->Scan().Counters().ObjectsScanned, static_cast<int32_t>(cookies + 2 + ClassKeys()));
}

TEST_F(ScanTest, NoFindingsEndsOnFinish) {
    const std::string empty = Folder(program.Path("Empty"));
    form->Monitor().lblAMEnableClick();  // the monitor on: its timer runs after the scan
    ASSERT_TRUE(form->Monitor().IsOn());
    Mode(&tw::TScanPage::chkSelect, false);
    form->Scan().ScanFolder = empty;

    // While it runs: the page links and the toolbar are off, the two
    // other links act.
    tw::Application().PumpIntervalMs = 0;
    bool during = false;
    form->Scan().OnPhase = [&](ScanPhase p) {
        if (p != ScanPhase::Cookies) return;
        during = true;
        ExpectNavigation(false);
        EXPECT_EQ(form->Notebook.PageIndex(), TMainForm::pgScanning);
        EXPECT_EQ(form->lblStatus->Caption(), "Scanning...");
        EXPECT_EQ(form->ScanningPage->lblNO->Color(), tw::clNavy);
        EXPECT_EQ(form->ScanningPage->Label25->Color(), tw::clNavy);
        for (tw::TLabel* link : {form->lbl_Status, form->lbl_Help}) {
            const RECT& r = link->Bounds();
            const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            PostMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageA(form->Handle(), WM_LBUTTONUP, 0, at);
        }
        form->Scan().ProcessMessages();
    };
    Next();
    EXPECT_TRUE(during);
    EXPECT_EQ(shell.opened, (std::vector<std::string>{program.Dir() + "Tarnwick.chm|"})) << "Help Contents acts";
    ExpectEnded(StopButtonAction::Finish);
    EXPECT_TRUE(form->Scan().Rows().empty());
    EXPECT_EQ(form->ScanningPage->lblNO->Color(), tw::clNavy);
    EXPECT_TRUE(form->Monitor().ProcessTimer.Enabled());

    Click(*form->ScanningPage->btnStop);
    EXPECT_EQ(form->Notebook.PageIndex(), TMainForm::pgStatus);
    EXPECT_EQ(form->lblStatus->Caption(), "Welcome to Tarnwick");
    EXPECT_EQ(form->ScanningPage->btnStop->Caption(), "Stop");
    EXPECT_FALSE(form->ScanningPage->imgOK->Visible());
    EXPECT_EQ(form->Scan().State(), ScanState::Ready);
    ExpectNavigation(true);
    form->Monitor().DisableMonitor();
}

// A cookie file that cannot be read and a process snapshot that fails are
// counted as no match; the scan goes on and ends as usual.
TEST_F(ScanTest, UnreadableCookiesAndAFailedSnapshotDoNotStopTheScan) {
    PlantCookie();
    Folder(cookieFolder + "\\folder@looks-like-a-cookie.txt");
    PlantCookie("locked@tarnwick-test.txt", "tarnwick-test-cookie");
    const tw::UniqueHandle locked(CreateFileA((cookieFolder + "\\locked@tarnwick-test.txt").c_str(), GENERIC_READ, 0,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(locked.valid());
    form->Scan().Engine().ListImages = []() -> std::vector<tw::TRunningImage> { throw tw::Failure("Bad Process ID"); };
    const std::string empty = Folder(program.Path("Empty"));
    Mode(&tw::TScanPage::chkSelect, false);
    form->Scan().ScanFolder = empty;
    Next();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(Rendered(form->Scan().Rows()), std::vector<std::string>{CookieRow()});
    EXPECT_EQ(form->Scan().Counters().RunningProcesses, 0);
    EXPECT_EQ(form->Scan().Counters().ObjectsScanned, static_cast<int32_t>(CookieFiles(cookieFolder)));
    EXPECT_EQ(form->ScanningPage->lblNO->Color(), tw::clRed);
    EXPECT_EQ(form->ScanningPage->Label25->Color(), tw::clNavy) << "a cookie leaves the caption";
    ExpectEnded(StopButtonAction::Report);
}

// Closing the window through the scan's own message processing: the scan
// unwinds instead of walking on for a window that is gone.
TEST_F(ScanTest, ClosingTheWindowEndsAScan) {
    PlantKeys();
    const std::string empty = Folder(program.Path("Empty"));
    Mode(&tw::TScanPage::chkSelect);
    form->Scan().ScanFolder = empty;
    tw::Application().PumpIntervalMs = 0;
    HWND window = form->Handle();
    form->Scan().OnPhase = [window](ScanPhase p) {
        if (p == ScanPhase::Registry) PostMessageA(window, WM_CLOSE, 0, 0);
    };
    Next();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(form->Scan().State(), ScanState::Ended);
    EXPECT_EQ(form->Scan().Counters().RegistryKeysIdentified, 0);
    EXPECT_LT(form->Scan().Counters().ObjectsScanned, 100) << "the registry walk unwound";
}

// Deep scanning as the Settings page has it when the registry phase begins,
// not when the scan began: the walk and the saved report follow a change
// made while the files were walked.
TEST_F(ScanTest, DeepScanningIsReadAsTheRegistryPhaseBegins) {
    PlantKeys();
    const std::string empty = Folder(program.Path("Empty"));
    const struct {
        const char* name;
        bool atNext, atFiles;
        std::string keyFolder, scanLine;
    } cases[] = {
        {"turned off during the files", true, false, "HKEY_CLASSES_ROOT\\CLSID",
         "Scan: the folder " + empty + ", registry"},
        {"turned on during the files", false, true, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID",
         "Scan: the folder " + empty + ", registry (deep)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->SettingsPage->chkDeepScanReg->SetChecked(c.atNext);
        Mode(&tw::TScanPage::chkSelect);
        form->Scan().ScanFolder = empty;
        form->Scan().OnPhase = [&](ScanPhase p) {
            if (p == ScanPhase::Files) form->SettingsPage->chkDeepScanReg->SetChecked(c.atFiles);
        };
        Next();
        form->Scan().OnPhase = nullptr;
        EXPECT_EQ(form->Scan().Engine().Request().deepRegistry, c.atFiles);
        int keyRows = 0;
        for (const tw::TReportRow& r : form->Scan().Rows()) {
            if (r.Filename != kReservedKey) continue;
            ++keyRows;
            EXPECT_EQ(r.Location.substr(0, c.keyFolder.size()), c.keyFolder);
        }
        EXPECT_EQ(keyRows, 2) << "the planted key and the one below a class key";
        const std::string report = form->Scan().ReportText();
        EXPECT_NE(report.find("\r\n" + c.scanLine + "\r\n"), std::string::npos) << report;
        Click(*form->ScanningPage->btnStop);  // Report
        form->Scan().EndReview();
    }
}

// ---- the same engine from the command line, and what the report page adds

class CommandLineScan : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        ASSERT_TRUE(CopyFileA((BuildBin() + "Tarnwick.exe").c_str(), program.Path("Tarnwick.exe").c_str(), FALSE));
    }
    // Runs the real program with the switches; its exit code.
    DWORD Run(const std::string& arguments) {
        Program run(program, arguments);
        EXPECT_TRUE(run.started) << arguments;
        return run.ExitCode(120000);
    }
    // What a repair left: which planted things are still there, and what
    // the quarantine holds, by kind, folder and name.
    std::vector<std::string> State(const std::vector<std::string>& plantedFiles, const std::string& runningPest) {
        std::vector<std::string> state;
        for (const std::string& f : plantedFiles) state.push_back(f + (tw::IsFile(f) ? " stays" : " gone"));
        state.push_back(std::string("key ") + (tw::RegKey().Open(HKEY_CLASSES_ROOT, (std::string("CLSID\\") +
                                                                                       kReservedKey).c_str())
                                                   ? "stays"
                                                   : "gone"));
        std::vector<std::string> held;
        for (const tw::TQuarantineEntry& e : tw::TQuarantineStore(program.Dir()).Entries())
            held.push_back((e.kind == tw::TQuarantineEntry::Kind::Key ? "held key " : "held file ") + e.Folder +
                           "\\" + e.Original);
        std::sort(held.begin(), held.end());
        state.insert(state.end(), held.begin(), held.end());
        state.push_back(runningPest + (ProcessRunning(runningPest) ? " running" : " ended"));
        return state;
    }
    static bool ProcessRunning(const std::string& image) {
        std::vector<std::string> images;
        tw::ListRunningImages(images);
        return std::any_of(images.begin(), images.end(), [&](const std::string& s) { return tw::SameName(s, image); });
    }
    // Empties the quarantine the way a user would not need to: for the
    // second run to start where the first did.
    void ForgetQuarantine() {
        fs::remove_all(fs::path(program.Path("Quarantine")));
        DeleteFileA(program.Path(tw::kQuarantineIndexName).c_str());
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find("\r\n", at);
            if (end == std::string::npos) break;
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        EXPECT_EQ(at, text.size()) << "every line ends in CR LF";
        return lines;
    }
};

TEST_F(CommandLineScan, ExitCodesSayWhatWasFound) {
    const std::string report = program.Path("report.txt");
    // Nothing planted: 0, and a report that says so.
    EXPECT_EQ(Run("/scan /report \"" + report + "\""), 0u);
    std::vector<std::string> lines = Lines(SavedReportText(report));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Tarnwick scan report");
    EXPECT_EQ(lines[2], "Program version: 4.0");
    EXPECT_EQ(lines[4], "Database version: none");
    EXPECT_EQ(lines[5], "Scan: smart system check, registry (deep)");
    EXPECT_EQ(lines[7], "Found: 0 (processes 0, files 0, cookies 0, registry keys 0)");

    // The registry option as the window reads it back: a key written with
    // blanks around its "=" is the same key to the window.
    WriteFile(program.Path(tw::kSettingsFileName), "[Settings]\r\nFormVersion=0\r\nchkDeepScanReg_Checked = False\r\n");
    EXPECT_EQ(Run("/scan /report \"" + report + "\""), 0u);
    lines = Lines(SavedReportText(report));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[5], "Scan: smart system check, registry");
    DeleteFileA(program.Path(tw::kSettingsFileName).c_str());

    // Bad arguments: 2, and nothing scanned.
    for (const char* bad : {"/scan /bogus", "/scan /report", "/scan /full /full", "/full"})
        EXPECT_EQ(Run(bad), 2u) << bad;

    // Planted: 1, every finding on its own line, nothing repaired.
    const std::string pest = Plant(windowsDir + "\\");
    PlantCookie();
    PlantKeys();
    EXPECT_EQ(Run("/SCAN /Report \"" + report + "\""), 1u);
    lines = Lines(SavedReportText(report));
    const std::vector<std::string> findings(std::find(lines.begin(), lines.end(), "") + 1, lines.end());
    EXPECT_EQ(findings,
              (std::vector<std::string>{
                  "Cookie | " + cookieFolder + "\\" + kCookieName + " | Tarnwick Test Cookie | found, not repaired",
                  "File | " + pest + " | Tarnwick Test Pest (harmless test program) | found, not repaired",
                  std::string("Registry key | HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\") + kReservedKey +
                      " | Tarnwick Test Registry Key | found, not repaired",
                  std::string("Registry key | HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\") + kClassKey + "\\" +
                      kReservedKey + " | Tarnwick Test Registry Key | found, not repaired"}));
    EXPECT_TRUE(tw::IsFile(pest));

    // Excluded from the window's report page: the command line honours it.
    tw::TExclusions exclusions(program.Path(tw::kExclusionsFileName));
    tw::TFinding file;
    file.path = pest;
    file.checksum = tw::FileMd5(pest);
    ASSERT_TRUE(exclusions.Add(file));
    ASSERT_TRUE(exclusions.Save());
    EXPECT_EQ(Run("/scan /report \"" + report + "\""), 1u);
    EXPECT_EQ(SavedReportText(report).find(pest), std::string::npos);

    // No usable database: 2, with the reason in the report.
    ASSERT_TRUE(MoveFileA(program.Path("Reference.dat").c_str(), program.Path("Reference.old").c_str()));
    EXPECT_EQ(Run("/scan /report \"" + report + "\""), 2u);
    lines = Lines(SavedReportText(report));
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[8], "Could not scan: the reference data file could not be used: Database NOT loaded. Unable to find file.");
}

// The system check from the command line: its exit codes and its log.
TEST_F(CommandLineScan, CheckExitCodesSayWhatWasFlagged) {
    const std::string log = program.Path("check.txt");
    const std::string runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string runValue = "HKEY_CURRENT_USER\\" + runKey + "\\Tarnwick check test";
    const auto logLines = [&] { return Lines(SavedReportText(log)); };
    const auto lineOf = [](const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return l;
        return std::string();
    };
    // Nothing flagged on a machine without a baseline or a pest: 0.
    EXPECT_EQ(Run("/check /report \"" + log + "\""), 0u);
    std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Tarnwick system check");
    EXPECT_EQ(lines[2], "Program version: 4.0");

    // The test pest behind a Run value: 1, and its line says so.
    const std::string pest = Plant(windowsDir + "\\");
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, runKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &run, nullptr),
              ERROR_SUCCESS);
    const std::string command = "\"" + pest + "\" /tray";
    RegSetValueExA(run, "Tarnwick check test", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    EXPECT_EQ(Run("/CHECK /Report \"" + log + "\""), 1u);
    EXPECT_EQ(lineOf(logLines(), runValue),
              "[Known pest] Run | " + runValue + " | " + command + " | " + pest +
                  " | - | Tarnwick Test Pest (harmless test program)");
    // /fix: the pest's value held in the quarantine, then gone; the log
    // says what became of it.
    const TSaid fixed = RunSaying("\"" + program.Path("Tarnwick.exe") + "\" /check /fix /report \"" + log + "\"",
                                  program.Dir(), program.Path("said.txt"), 120000);
    EXPECT_EQ(fixed.code, 1u);
    EXPECT_NE(fixed.said.find("1 flagged, 1 fixed"), std::string::npos) << fixed.said;
    EXPECT_NE(lineOf(logLines(), runValue).find("| fixed; a copy is in the quarantine"), std::string::npos);
    tw::RegKey runAfter;
    EXPECT_FALSE(runAfter.Open(HKEY_CURRENT_USER, runKey.c_str()) && runAfter.HasValue("Tarnwick check test"));
    std::vector<std::string> held;
    for (const tw::TQuarantineEntry& e : tw::TQuarantineStore(program.Dir()).Entries())
        held.push_back(e.KeyPath + " | " + e.ValueName);
    EXPECT_EQ(held, std::vector<std::string>{"HKEY_CURRENT_USER\\" + runKey + " | Tarnwick check test"});
    ForgetQuarantine();
    RegDeleteValueA(run, "Tarnwick check test");
    RegCloseKey(run);

    // A baseline that holds nothing: every entry is new.
    WriteFile(program.Path(tw::kBaselineFileName), "; empty\r\n");
    EXPECT_EQ(Run("/check"), 1u);
    DeleteFileA(program.Path(tw::kBaselineFileName).c_str());

    // Bad arguments, and no usable database: 2.
    for (const char* bad : {"/check /bogus", "/check /report", "/check /fix /fix", "/check /full"})
        EXPECT_EQ(Run(bad), 2u) << bad;
    ASSERT_TRUE(MoveFileA(program.Path("Reference.dat").c_str(), program.Path("Reference.old").c_str()));
    EXPECT_EQ(Run("/check /report \"" + log + "\""), 2u);
    EXPECT_EQ(logLines().at(3), "Database: could not be used; no entry is marked as a known pest");
    ASSERT_TRUE(MoveFileA(program.Path("Reference.old").c_str(), program.Path("Reference.dat").c_str()));
}

// A report asked for that cannot be written: the run says so in one line,
// claims no report, and exits 2 whatever it found.
TEST_F(CommandLineScan, AReportThatCannotBeWrittenIsNotClaimed) {
    const std::string pest = Plant(windowsDir + "\\");
    fs::create_directory(fs::path(program.Path("a folder")));
    struct Case {
        const char* name;
        std::string report;
        bool database;
    } cases[] = {
        {"in a folder that is not there", program.Path("missing\\r.txt"), true},
        {"onto a folder", program.Path("a folder"), true},
        {"with no usable database either", program.Path("missing\\r.txt"), false},
    };
    for (const Case& c : cases) {
        if (!c.database) {
            ASSERT_TRUE(MoveFileA(program.Path("Reference.dat").c_str(), program.Path("Reference.old").c_str()));
        }
        const TSaid run = RunSaying("\"" + program.Path("Tarnwick.exe") + "\" /scan /report \"" + c.report + "\"",
                                    program.Dir(), program.Path("said.txt"), 120000);
        if (!c.database) {
            ASSERT_TRUE(MoveFileA(program.Path("Reference.old").c_str(), program.Path("Reference.dat").c_str()));
        }
        EXPECT_EQ(run.code, 2u) << c.name;
        EXPECT_EQ(run.said.find('\n'), std::string::npos) << c.name << ": more than one line: " << run.said;
        EXPECT_EQ(run.said.find("the report is in"), std::string::npos) << c.name << ": " << run.said;
        EXPECT_NE(run.said.find("report was NOT written"), std::string::npos) << c.name << ": " << run.said;
        EXPECT_TRUE(tw::IsFile(pest)) << c.name;
    }
}

// /scan /full /repair leaves what the Repair button leaves, with the
// window of the same folder open beside it.
TEST_F(CommandLineScan, RepairLeavesWhatTheButtonLeaves) {
    const std::string runningPest = program.Path("TestPest.exe");
    CopyFileA((BuildBin() + "TestPest.exe").c_str(), runningPest.c_str(), FALSE);
    const std::string programFiles = Folder(windowsDir.substr(0, windowsDir.rfind('\\') + 1) + "Program Files\\TwCli");
    std::vector<std::string> files;
    const auto plantAll = [&] {
        files = {Plant(windowsDir + "\\"), Plant(programFiles), cookieFolder + "\\" + kCookieName};
        PlantCookie();
        keys.clear();
        PlantKeys();
    };

    plantAll();
    std::unique_ptr<Pests> pests = std::make_unique<Pests>(runningPest);
    pests->Start(1);
    const std::string report = program.Path("r.txt");
    EXPECT_EQ(Run("/scan /full /repair /report \"" + report + "\""), 1u);
    const std::vector<std::string> byCommandLine = State(files, runningPest);
    const std::string text = SavedReportText(report);
    const auto& table = form->Database().ProcessTable;
    const std::string& description = table.Values[static_cast<size_t>(tw::FindSignature("TestPest.exe", table.Keys))];
    EXPECT_NE(text.find("Process | " + runningPest + " | " + description + " | process ended"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("File | " + files[0] + " | Tarnwick Test Pest (harmless test program) | moved into quarantine"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("found, not repaired"), std::string::npos) << text;
    // Nobody watched it: the history keeps the repair and the scan's line.
    const std::vector<std::string> history = History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].rfind(std::string(tw::history::kRepair) + ": 1 process(es) ended.", 0), 0u) << history[0];
    const std::string scanLine = std::string(tw::history::kScan) + ": ";
    EXPECT_EQ(history[1].rfind(scanLine, 0), 0u) << history[1];
    EXPECT_NE(history[1].find(" object(s) found; the report is in " + report + "."), std::string::npos) << history[1];

    // The same system again, repaired from the window.
    pests.reset();
    ForgetQuarantine();
    CopyFileA((BuildBin() + "TestPest.exe").c_str(), runningPest.c_str(), FALSE);
    plantAll();
    pests = std::make_unique<Pests>(runningPest);
    pests->Start(1);
    Mode(&tw::TScanPage::chkComplete);
    Next();
    Click(*form->ScanningPage->btnStop);  // "Report"
    Click(*form->ReportPage->btnRepair);
    EXPECT_EQ(State(files, runningPest), byCommandLine);
}

// A pest in a folder named outside the code page (Cyrillic; Wine shows
// the Linux UTF-8 name as its Unicode name), running from there:
// /scan /repair ends it, holds it, the report names it, and it goes back
// to the same place.
TEST_F(CommandLineScan, APestInAnyFolderNameIsFoundHeldAndRestored) {
    struct Case {
        const char* name;
        std::string folder;
        bool run;  // started from there as well
    } cases[] = {
        {"a folder named in Cyrillic", "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", true},
        {"a folder whose name ends in a dot", "Ends in a dot.", false},
        {"a folder whose name ends in a blank", "Ends in a blank ", false},
    };
    for (const Case& c : cases) {
        const std::string folder = Folder(windowsDir + "\\" + c.folder);
        const std::string pest = Plant(folder);
        Pests running(pest);
        if (c.run) running.Start(1);
        const std::string report = program.Path("r.txt");
        EXPECT_EQ(Run("/scan /repair /report \"" + report + "\""), 1u) << c.name;
        const std::string text = SavedReportText(report);
        if (c.run) {
            EXPECT_NE(text.find("Process | " + pest + " | "), std::string::npos) << c.name << text;
            EXPECT_NE(text.find(" | process ended"), std::string::npos) << c.name << text;
            EXPECT_TRUE(running.AllEnded()) << c.name;
        }
        EXPECT_NE(text.find("File | " + pest + " | Tarnwick Test Pest (harmless test program) | moved into quarantine"),
                  std::string::npos)
            << c.name << text;
        EXPECT_FALSE(tw::IsFile(pest)) << c.name;
        tw::TQuarantineStore store(program.Dir());
        const std::vector<tw::TQuarantineEntry> held = store.Entries();
        const auto entry = std::find_if(held.begin(), held.end(), [&](const tw::TQuarantineEntry& e) {
            return e.Folder + "\\" + e.Original == pest;
        });
        ASSERT_NE(entry, held.end()) << c.name;
        EXPECT_EQ(store.Restore(*entry), tw::TQuarantineStore::RestoreResult::Restored) << c.name;
        EXPECT_TRUE(tw::IsFile(pest)) << c.name;
    }
}

// A pest key below a key named outside the code page, or deeper than a
// path from the root can be opened, is found, named exactly and removed.
TEST_F(CommandLineScan, APestKeyBelowAnyKeyIsFound) {
    const std::string cyrillic = "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";
    std::vector<std::string> deep;
    for (int i = 0; i < 10; ++i) deep.push_back("Level " + std::to_string(i) + " of a deep registration");
    struct Case {
        const char* name;
        std::vector<std::string> between;  // keys between the class key and the pest key
        bool quarantine;
        const char* fate;
    } cases[] = {
        {"below a name outside the code page", {cyrillic}, false, "deleted"},
        // The held copy is code-page text, which cannot name the key.
        {"below a name outside the code page, held first", {cyrillic}, true, "could not be removed; left in place"},
        {"past 255 characters of path", deep, true, "moved into quarantine"},
    };
    const std::string classes = std::string("SOFTWARE\\Classes\\CLSID\\") + kClassKey;
    for (const Case& c : cases) {
        // Planted one key at a time from the one above, as the system's
        // own calls take any name and depth that way.
        std::vector<std::string> chain{"SOFTWARE", "Classes", "CLSID", kClassKey};
        chain.insert(chain.end(), c.between.begin(), c.between.end());
        chain.push_back(kReservedKey);
        std::vector<tw::UniqueOwner<tw::RegKeyTraits>> opened;
        HKEY above = HKEY_LOCAL_MACHINE;
        for (const std::string& name : chain) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(above, tw::WideOfUtf8(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                      nullptr),
                      ERROR_SUCCESS)
                << c.name << ": " << name;
            opened.emplace_back(key);
            above = key;
        }
        opened.clear();
        std::string where = "HKEY_LOCAL_MACHINE\\" + classes;
        for (const std::string& name : c.between) where += "\\" + name;
        where += std::string("\\") + kReservedKey;
        WriteFile(program.Path(tw::kSettingsFileName), std::string("[Settings]\r\nFormVersion=0\r\n") +
                                                           tw::kQuarantineOptionKey + "=" +
                                                           (c.quarantine ? "True" : "False") + "\r\n");
        const std::string report = program.Path("r.txt");
        EXPECT_EQ(Run("/scan /repair /report \"" + report + "\""), 1u) << c.name;
        const std::string text = SavedReportText(report);
        EXPECT_NE(text.find("Registry key | " + where + " | Tarnwick Test Registry Key | " + c.fate), std::string::npos)
            << c.name << "\n" << text;
        EXPECT_EQ(tw::DeleteKeyTree(HKEY_LOCAL_MACHINE, classes), ERROR_SUCCESS) << c.name;
        ForgetQuarantine();
    }
}

// A key the scan may not open is no silent gap: the report counts and
// names what it could not walk.
TEST_F(CommandLineScan, WhatCouldNotBeWalkedIsNamed) {
    const std::string locked = std::string("SOFTWARE\\Classes\\CLSID\\") + kClassKey;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (locked + "\\Locked").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A list of who may do what that names nobody: no one may open it.
    SECURITY_DESCRIPTOR nobody;
    ACL empty;
    ASSERT_TRUE(InitializeSecurityDescriptor(&nobody, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(InitializeAcl(&empty, sizeof empty, ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&nobody, TRUE, &empty, FALSE));
    ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &nobody), ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY probe = nullptr;
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, (locked + "\\Locked").c_str(), 0, KEY_READ, &probe);
    if (probe) RegCloseKey(probe);
    const std::string report = program.Path("r.txt");
    EXPECT_EQ(Run("/scan /report \"" + report + "\""), 0u);
    const std::string text = SavedReportText(report);
    // Its owner may still change the list: everyone, so that it can go.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (locked + "\\Locked").c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
        SetSecurityDescriptorDacl(&nobody, TRUE, nullptr, FALSE);
        RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &nobody);
        RegCloseKey(key);
    }
    EXPECT_EQ(tw::DeleteKeyTree(HKEY_LOCAL_MACHINE, locked), ERROR_SUCCESS);
    if (opened == ERROR_SUCCESS) GTEST_SKIP() << "this system lets anyone open a key that names nobody";
    EXPECT_NE(text.find("Could not be walked: 1 (HKEY_LOCAL_MACHINE\\" + locked + "\\Locked)\r\n"), std::string::npos)
        << text;
}

// The Settings page's list of exclusions keeps a path in any script as it
// was given, where an ANSI list would keep question marks.
TEST_F(ScanTest, TheIgnoredListKeepsAnyScript) {
    tw::TComboBox& list = *form->SettingsPage->comboIgnored;
    const std::string entry = "File: C:\\\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0\\\xE6\x96\x87.exe";
    list.AddItem(entry);
    EXPECT_EQ(list.ItemText(list.ItemCount() - 1), entry);
}

// "Save report..." writes what /report writes; "Always ignore" keeps the
// finding out of this report, the next scan and the memory monitor, until
// the Settings page removes it.
TEST_F(ScanTest, SavedReportAndAlwaysIgnore) {
    const std::string runningPest = program.Path("TestPest.exe");
    CopyFileA((BuildBin() + "TestPest.exe").c_str(), runningPest.c_str(), FALSE);
    Pests pests(runningPest);
    pests.Start(1);
    const std::string pest = Plant(windowsDir + "\\");
    Mode(&tw::TScanPage::chkQuick, false);
    Next();
    Click(*form->ScanningPage->btnStop);  // "Report"
    ASSERT_EQ(form->Scan().Findings().size(), 2u);

    const std::string saved = program.Path("saved.txt");
    dialogs.saveAs = saved;
    dialogs.boxes.clear();
    EXPECT_TRUE(form->ReportPage->btnRepair->Enabled());
    Click(*form->ReportPage->btnSave);
    ASSERT_EQ(dialogs.boxes.size(), 1u) << "where it went";
    EXPECT_EQ(dialogs.boxes[0].text, "The report was saved to " + saved + ".");
    EXPECT_EQ(dialogs.boxes[0].flags, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(dialogs.boxes[0].owner, form->Handle());
    const std::string text = SavedReportText(saved);
    EXPECT_EQ(text.rfind("Tarnwick scan report\r\nDate: " + tw::FormatDateTime(form->Options().Stats.LastScan) +
                             "\r\nProgram version: 4.0\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\r\nScan: smart system check\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nFile | " + pest + " | Tarnwick Test Pest (harmless test program) | found, not repaired\r\n"),
              std::string::npos)
        << text;

    // Ignore the process and the file, one after the other.
    for (int i = 0; i < 2; ++i) {
        form->ReportPage->Report->Select(0);
        dialogs.answers.push_back(IDYES);
        Click(*form->ReportPage->btnIgnore);
    }
    EXPECT_TRUE(form->Scan().Findings().empty());
    EXPECT_EQ(form->ReportPage->Report->Count(), 0);
    EXPECT_EQ(form->SettingsPage->comboIgnored->ItemCount(), 2);
    EXPECT_FALSE(form->ReportPage->btnRepair->Enabled()) << "nothing left to act on";
    Click(*form->ReportPage->btnRepair);
    EXPECT_TRUE(tw::IsFile(pest));

    // The next scan and the monitor pass them by.
    Next();
    EXPECT_TRUE(form->Scan().Findings().empty());
    form->Monitor().RunMonitorPass();
    for (int r = 0; r < form->MonitorPage->ProcessList->Count(); ++r) {
        if (tw::SameName(form->MonitorPage->ProcessList->ItemText(r, 0), runningPest)) {
            EXPECT_EQ(form->MonitorPage->ProcessList->ItemText(r, 1), "No");
        }
    }
    form->Monitor().DisableMonitor();
    Click(*form->ScanningPage->btnStop);  // "Finish"

    // Removed on the Settings page: found again.
    form->SettingsPage->comboIgnored->SetItemIndex(1);
    Click(*form->SettingsPage->btnRemoveIgnored);
    EXPECT_EQ(form->SettingsPage->comboIgnored->ItemCount(), 1);
    EXPECT_EQ(form->Exclusions().Items().size(), 1u);
    tw::TExclusions stored(program.Path(tw::kExclusionsFileName));
    stored.Load();
    EXPECT_EQ(stored.Items().size(), 1u) << "written at once";
    Next();
    ASSERT_EQ(form->Scan().Findings().size(), 1u);
    EXPECT_EQ(form->Scan().Findings()[0].path, pest);
    Click(*form->ScanningPage->btnStop);
    form->Scan().EndReview();
}

// "Always ignore" takes out the row of its finding alone; what is left is
// what a rebuild of the list would show, each row still pointing at its
// own finding, whichever row went.
TEST_F(ScanTest, AlwaysIgnoreLeavesTheRowsARebuildWouldShow) {
    const std::string top = program.Dir();
    for (const char* folder : {"A", "B", "C", "D"}) Plant(Folder(top + folder));
    Mode(&tw::TScanPage::chkSelect, false);
    ChooseFolder(top);
    Next();
    Click(*form->ScanningPage->btnStop);  // "Report"
    ASSERT_EQ(form->Scan().Findings().size(), 4u);
    tw::TListView& list = *form->ReportPage->Report;
    for (const int row : {1, 2, 0}) {  // a middle row, the last, the first
        list.Select(row);
        dialogs.answers.push_back(IDYES);
        Click(*form->ReportPage->btnIgnore);
        EXPECT_EQ(ListViewRows(list), Rendered(form->Scan().Rows())) << "after row " << row;
        for (int r = 0; r < list.Count(); ++r)
            EXPECT_EQ(list.ItemData(r), static_cast<LPARAM>(r)) << "after row " << row << ", row " << r;
    }
    EXPECT_EQ(form->Exclusions().Items().size(), 3u);
    Click(*form->ScanningPage->btnStop);
    form->Scan().EndReview();
}

}  // namespace
}  // namespace twtest
