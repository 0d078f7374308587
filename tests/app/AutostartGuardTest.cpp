// The autostart guard in the real main window, with its real registry and
// folder monitors, the Wine registry and the real hosts file: another
// process writes a Run value (Wine's reg.exe) while the window runs, and
// the question must come up and be answered. The guard is given a small
// lister and fixer of the test's own over the same registry and file, so
// that what it decides is tested apart from what the check lists.
#include "UiTestSupport.h"

#include "browser/AutostartGuard.h"
#include "browser/RegistryFixture.h"
#include "check/HostsPath_win.h"

namespace twtest {
namespace {

using tw::TCheckEntry;
using tw::TCheckFixResult;
using tw::TCheckGroup;

const char kCaption[] = "Hijack Protection";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// The values of HKCU's Run and RunOnce, as the check lists them; one whose
// data names "pest" is taken for a known pest.
std::vector<TCheckEntry> ListRunValues() {
    std::vector<TCheckEntry> entries;
    for (const char* key : {kRunKey, kRunOnceKey}) {
        HKEY h;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &h)) continue;
        for (DWORD i = 0;; ++i) {
            char name[256], data[1024];
            DWORD nameLength = sizeof name, dataLength = sizeof data - 1, type = 0;
            if (RegEnumValueA(h, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLength))
                break;
            data[type == REG_SZ ? dataLength : 0] = '\0';
            TCheckEntry e;
            e.group = TCheckGroup::Run;
            e.rootName = "HKEY_CURRENT_USER";
            e.keyPath = key;
            e.valueName = e.name = name;
            e.data = data;
            e.target.file = data;
            e.fix = tw::TCheckFix::Remove;
            if (e.data.find("pest") != std::string::npos) {
                e.verdict = tw::TCheckVerdict::KnownPest;
                e.pest = "Test pest";
            }
            entries.push_back(e);
        }
        RegCloseKey(h);
    }
    return entries;
}

// The hosts file's lines that are not comments.
std::vector<TCheckEntry> ListHostsLines() {
    std::vector<TCheckEntry> entries;
    const std::string path = tw::HostsFilePath();
    std::string text = ReadFile(path);
    size_t line = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string l = text.substr(start, end - start);
        start = end + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty() || l[0] == '#') continue;
        TCheckEntry e;
        e.group = TCheckGroup::Hosts;
        e.placeKind = tw::TCheckPlaceKind::FileLine;
        e.file = path;
        e.line = line;
        e.name = e.data = l;
        e.fix = tw::TCheckFix::Remove;
        entries.push_back(e);
    }
    return entries;
}

// Another program's write: Wine's reg.exe, run to its end.
bool RegAdd(const std::string& key, const std::string& name, const std::string& data) {
    std::string command = "reg.exe add \"HKCU\\" + key + "\" /v \"" + name + "\" /d \"" + data + "\" /f";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return ended && code == 0;
}

void DeleteValue(const char* key, const std::string& name) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &h)) return;
    RegDeleteValueA(h, name.c_str());
    RegCloseKey(h);
}

class AutostartGuardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        for (const char* name : {"Added", "Other", "Pest"}) DeleteValue(kRunKey, name);
        RegDeleteKeyA(HKEY_CURRENT_USER, kRunOnceKey);
        hostsPath = tw::HostsFilePath();
        hostsBefore = ReadFile(hostsPath);
    }
    void TearDown() override {
        UiTest::TearDown();
        for (const char* name : {"Added", "Other", "Pest"}) DeleteValue(kRunKey, name);
        RegDeleteKeyA(HKEY_CURRENT_USER, kRunOnceKey);
        WriteFile(hostsPath, hostsBefore);
    }
    void StoreOptions(const std::string& lines) {
        WriteFile(program.Path("Tarnwick.ini"), "[Settings]\r\n" + lines);
    }
    // The real window, its guard looking through the test's lister and
    // fixing through the test's fixer.
    tw::TMainForm& StartGuarded(bool realCheck = false) {
        form = std::make_unique<tw::TMainForm>(Options());
        if (realCheck) {
            form->Create();
            form->Show();
            return *form;
        }
        tw::TAutostartGuard& guard = form->Autostart();
        guard.ListGroup = [](TCheckGroup group) {
            return group == TCheckGroup::Run ? ListRunValues() : ListHostsLines();
        };
        guard.FixEntries = [this](const std::vector<TCheckEntry>& entries) {
            std::vector<TCheckFixResult> results;
            for (const TCheckEntry& e : entries) {
                fixed.push_back(e.name);
                DeleteValue(e.keyPath.c_str(), e.valueName);
                results.push_back(TCheckFixResult::Fixed);
            }
            return results;
        };
        form->Create();
        form->Show();
        return *form;
    }
    // The guard's boxes, the update question left out.
    std::vector<Box> GuardBoxes() const {
        std::vector<Box> out;
        for (const Box& b : dialogs.boxes)
            if (b.caption == kCaption) out.push_back(b);
        return out;
    }
    // A failure bound, not a speed check: the report comes within
    // milliseconds of the write.
    bool BoxesBecome(size_t n) {
        return ReportWindow::PumpUntil([&] { return GuardBoxes().size() >= n; }, 10000);
    }
    std::string hostsPath, hostsBefore;
    std::vector<std::string> fixed;
};

const std::string kAskedText =
    "A new program was set to start with Windows:\n\n"
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Added\n"
    "C:\\Tools\\added.exe\n"
    "Maker: unknown\n\n"
    "Allow it? Choose No to remove it (a copy is kept in the quarantine).";

TEST_F(AutostartGuardTest, NoRemovesTheValueAnotherProgramWrote) {
    tw::TMainForm& f = StartGuarded();
    dialogs.answers = {IDNO};
    ASSERT_TRUE(RegAdd(kRunKey, "Added", "C:\\Tools\\added.exe"));
    ASSERT_TRUE(BoxesBecome(1));
    const Box box = GuardBoxes().front();
    EXPECT_EQ(box.text, kAskedText);
    EXPECT_EQ(box.flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(box.owner, f.Handle());
    EXPECT_EQ(fixed, std::vector<std::string>{"Added"});
    EXPECT_EQ(GetText(kRunKey, "Added"), "<none>");
    EXPECT_EQ(History(), std::vector<std::string>{std::string(tw::history::kAutostartRemoved) +
                                                   ": HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                                                   "CurrentVersion\\Run\\Added C:\\Tools\\added.exe Maker: unknown"});
    // The removal's own report finds nothing to ask, and the monitors run.
    ReportWindow::Pump(500);
    EXPECT_EQ(GuardBoxes().size(), 1u);
    for (const tw::RegMonitorRef& m : f.Autostart().RunMonitors) EXPECT_EQ(m->PauseCount(), 0);
}

TEST_F(AutostartGuardTest, YesLeavesTheValueAndItIsNotAskedAgain) {
    // A baseline: Yes takes the value into it.
    WriteFile(program.Path(tw::kBaselineFileName), "; Tarnwick: baseline\r\n");
    StartGuarded();
    dialogs.answers = {IDYES, IDYES};
    ASSERT_TRUE(RegAdd(kRunKey, "Added", "C:\\Tools\\added.exe"));
    ASSERT_TRUE(BoxesBecome(1));
    EXPECT_EQ(GuardBoxes().front().text, kAskedText);
    EXPECT_EQ(GetText(kRunKey, "Added"), "C:\\Tools\\added.exe");
    EXPECT_NE(ReadFile(program.Path(tw::kBaselineFileName)).find("Run\\Added\t"), std::string::npos);
    // Another change to the key: only the new value is asked about.
    ASSERT_TRUE(RegAdd(kRunKey, "Other", "C:\\Tools\\other.exe"));
    ASSERT_TRUE(BoxesBecome(2));
    ReportWindow::Pump(500);
    const std::vector<Box> boxes = GuardBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.find("Run\\Other\n"), std::string::npos) << boxes[1].text;
    EXPECT_TRUE(fixed.empty());
}

// The first start asks about nothing that was there already, and the
// value the program writes itself for "Start with Windows" is never asked
// about.
TEST_F(AutostartGuardTest, WhatWasThereAndTheProgramsOwnValueAreNotAsked) {
    ASSERT_TRUE(SetText(kRunKey, "Other", "C:\\Tools\\before.exe"));
    tw::TMainForm& f = StartGuarded();
    // Checking "Start with Windows" writes the program's value; its report
    // comes before the other program's.
    f.SettingsPage->chkStartup->SetChecked(true);
    EXPECT_NE(GetText(kRunKey, "Tarnwick"), "<none>");
    ASSERT_TRUE(RegAdd(kRunKey, "Added", "C:\\Tools\\added.exe"));
    ASSERT_TRUE(BoxesBecome(1));
    ReportWindow::Pump(300);
    ASSERT_EQ(GuardBoxes().size(), 1u);
    EXPECT_EQ(GuardBoxes().front().text, kAskedText);
    DeleteValue(kRunKey, "Tarnwick");
}

TEST_F(AutostartGuardTest, AKnownPestGoesAtOnceWithTheProtectionOn) {
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n");
    tw::TMainForm& f = StartGuarded();
    ASSERT_EQ(f.lblHP->Caption(), "Enabled");
    ASSERT_TRUE(RegAdd(kRunKey, "Pest", "C:\\Tools\\pest.exe"));
    ASSERT_TRUE(BoxesBecome(1));
    const Box box = GuardBoxes().front();
    EXPECT_EQ(box.flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_NE(box.text.find("A known pest was removed"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("Run\\Pest\n"), std::string::npos) << box.text;
    EXPECT_EQ(GetText(kRunKey, "Pest"), "<none>");
    EXPECT_EQ(fixed, std::vector<std::string>{"Pest"});
    ASSERT_EQ(History().size(), 1u);
    EXPECT_NE(History()[0].find("Run\\Pest C:\\Tools\\pest.exe"), std::string::npos) << History()[0];
}

// RunOnce does not exist when the window starts: it is watched from its
// parent, and the key made later is seen.
TEST_F(AutostartGuardTest, ARunOnceKeyMadeLaterIsWatched) {
    StartGuarded();
    dialogs.answers = {IDNO};
    ASSERT_TRUE(RegAdd(kRunOnceKey, "Added", "C:\\Tools\\once.exe"));
    ASSERT_TRUE(BoxesBecome(1));
    EXPECT_NE(GuardBoxes().front().text.find("RunOnce\\Added\nC:\\Tools\\once.exe\n"), std::string::npos)
        << GuardBoxes().front().text;
    EXPECT_EQ(GetText(kRunOnceKey, "Added"), "<none>");
    // Now watched as the key itself: a second value is seen too.
    dialogs.answers = {IDYES};
    ASSERT_TRUE(RegAdd(kRunOnceKey, "Other", "C:\\Tools\\twice.exe"));
    ASSERT_TRUE(BoxesBecome(2));
}

// While a question is up, another change to the key reports again: the
// entry being asked about is not asked a second time.
TEST_F(AutostartGuardTest, AQuestionUpIsNotStacked) {
    StartGuarded();
    bool changedDuringQuestion = false;
    dialogs.onShow = [&](const Box& b) {
        if (b.caption != kCaption || changedDuringQuestion) return;
        changedDuringQuestion = true;
        // HKCU's RunOnce has its own monitor, free while Run's waits for
        // this answer; its report runs a look inside this box.
        RegAdd(kRunOnceKey, "Other", "C:\\Tools\\once.exe");
        ReportWindow::PumpUntil([&] { return GuardBoxes().size() >= 2; }, 10000);
    };
    dialogs.answers = {IDYES, IDYES};
    ASSERT_TRUE(RegAdd(kRunKey, "Added", "C:\\Tools\\added.exe"));
    ASSERT_TRUE(BoxesBecome(2));
    ReportWindow::Pump(500);
    const std::vector<Box> boxes = GuardBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, kAskedText);
    EXPECT_NE(boxes[1].text.find("RunOnce\\Other\n"), std::string::npos) << boxes[1].text;
}

// The window's own lister, the system check, sees the same value.
TEST_F(AutostartGuardTest, TheSystemCheckListsWhatIsAskedAbout) {
    StartGuarded(true);
    dialogs.answers = {IDYES};
    ASSERT_TRUE(RegAdd(kRunKey, "Added", "C:\\Tools\\added.exe"));
    ASSERT_TRUE(BoxesBecome(1));
    const std::string text = GuardBoxes().front().text;
    EXPECT_EQ(text.rfind("A new program was set to start with Windows:\n\n"
                         "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Added\n"
                         "C:\\Tools\\added.exe\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(GetText(kRunKey, "Added"), "C:\\Tools\\added.exe");
}

TEST_F(AutostartGuardTest, ALineWrittenIntoTheHostsFileIsAskedAbout) {
    ASSERT_FALSE(hostsPath.empty());
    StartGuarded();
    dialogs.answers = {IDYES};
    WriteFile(hostsPath, hostsBefore + "\r\n127.0.0.9 ads.example\r\n");
    ASSERT_TRUE(BoxesBecome(1));
    EXPECT_EQ(GuardBoxes().front().text, "A new line was written into the hosts file:\n\n" + hostsPath +
                                             ": 127.0.0.9 ads.example\n127.0.0.9 ads.example\n\n"
                                             "Allow it? Choose No to remove it (a copy is kept in the quarantine).");
    EXPECT_NE(ReadFile(hostsPath).find("ads.example"), std::string::npos);
}

}  // namespace
}  // namespace twtest
