// Process snapshots and the memory monitor with real processes under Wine:
// copies of the sample database's test pest, started from a folder of the
// test's own.
#include "UiTestSupport.h"

#include "base/Text.h"
#include "engine/EnumProcs.h"
#include "engine/ProcessImages.h"
#include "sys/Handle.h"
#include "sys/TextForms.h"

#include <algorithm>
#include <memory>

namespace twtest {
namespace {

using tw::TMainForm;

// Runs real copies of a small test program and checks what the process listing, the termination
// calls and the monitor page make of them. SetUp puts the executable in the test's folder, Pests
// starts it from there, and the tests find it again by its full path, compared without regard to
// case. The ProcessTest cases call the process functions directly, while MonitorTest inherits the
// same set-up and drives the main form on top of it. The chosen platform outlives the call that
// sets it, so TearDown has to clear it.
class ProcessTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        CopyFileA((BuildBin() + "TestPest.exe").c_str(), program.Path("TestPest.exe").c_str(), FALSE);
    }
    void TearDown() override {
        // Tests end with whichever platform they forced last; without this reset the next test
        // would list processes on that path too.
        tw::ChooseProcessPlatform(std::nullopt);
        UiTest::TearDown();
    }
    static std::vector<std::string> Images() {
        std::vector<std::string> images;
        tw::ListRunningImages(images);
        return images;
    }
    // Counts matches instead of stopping at the first, so a path listed twice shows up as 2. Only
    // ASCII letters are folded, on both sides alike.
    static size_t Occurrences(const std::vector<std::string>& images, const std::string& path) {
        return static_cast<size_t>(std::count_if(images.begin(), images.end(), [&](const std::string& s) {
            return tw::UpperCaseAscii(s) == tw::UpperCaseAscii(path);
        }));
    }
};

// Forcing each value in turn exercises both ways of listing on one system: the first takes the
// process status library, the second the tool help snapshot.
const DWORD kPlatforms[] = {VER_PLATFORM_WIN32_NT, VER_PLATFORM_WIN32_WINDOWS};

TEST_F(ProcessTest, ListsEachRunningImageOnceOnBothPaths) {
    Pests pests(program.Path("TestPest.exe"));
    // Two processes with one image must give a count of 1. With a single copy, a listing that
    // repeats a path for each process would pass as well.
    pests.Start(2);
    for (DWORD platform : kPlatforms) {
        tw::ChooseProcessPlatform(platform);
        const std::vector<std::string> images = Images();
        EXPECT_EQ(Occurrences(images, pests.Exe()), 1u) << "platform " << platform;
        // The test program is itself running, so it has to be listed too. This relies on its file
        // being app_tests.exe in the build's folder.
        EXPECT_EQ(Occurrences(images, BuildBin() + "app_tests.exe"), 1u) << "platform " << platform;
    }
}

TEST_F(ProcessTest, BothPathsSeeTheSameImages) {
    Pests pests(program.Path("TestPest.exe"));
    pests.Start(1);
    // Other programs may start or end meanwhile: compare when the process
    // status library saw the same thing before and after.
    for (int attempt = 0; attempt < 5; ++attempt) {
        tw::ChooseProcessPlatform(VER_PLATFORM_WIN32_NT);
        std::vector<std::string> before = Images();
        tw::ChooseProcessPlatform(VER_PLATFORM_WIN32_WINDOWS);
        std::vector<std::string> toolHelp = Images();
        tw::ChooseProcessPlatform(VER_PLATFORM_WIN32_NT);
        std::vector<std::string> after = Images();
        // The order of a listing is not under test, so all three are sorted and the comparisons
        // below look only at which paths are there and how often.
        for (auto* v : {&before, &toolHelp, &after}) std::sort(v->begin(), v->end());
        if (before != after) continue;
        EXPECT_EQ(toolHelp, before);
        return;
    }
    // Reached only when all five attempts saw the list change. Failing here keeps the test from
    // passing without having compared anything.
    ADD_FAILURE() << "the process table never stood still";
}

TEST_F(ProcessTest, LeavesOutAProcessWhoseImageIsGone) {
    const std::string gone = program.Path("Gone.exe");
    CopyFileA(program.Path("TestPest.exe").c_str(), gone.c_str(), FALSE);
    Pests pests(gone);
    // Start polls the listing until the path shows, up to 60 times with 50 ms between, about 3
    // seconds. The move therefore follows a normal start-up, and the zero expected below is not
    // just a process that had yet to appear.
    pests.Start(1);
    // A running image cannot be deleted, but it can be moved away.
    ASSERT_TRUE(MoveFileA(gone.c_str(), (gone + ".moved").c_str()));
    for (DWORD platform : kPlatforms) {
        tw::ChooseProcessPlatform(platform);
        EXPECT_EQ(Occurrences(Images(), gone), 0u) << "platform " << platform;
    }
}

TEST_F(ProcessTest, ItemsAndTerminate) {
    Pests pests(program.Path("TestPest.exe"));
    pests.Start(1);
    const tw::TProcessList list;
    ASSERT_GT(list.Count(), 0);
    // Valid indexes run from 0 to Count() - 1. With 8 processes, -1, 8 and 13 must all give null.
    EXPECT_EQ(list.Items(-1), nullptr);
    EXPECT_EQ(list.Items(list.Count()), nullptr);
    EXPECT_EQ(list.Items(list.Count() + 5), nullptr);
    const tw::TProcess* pest = nullptr;
    for (int i = 0; i < list.Count(); ++i)
        if (tw::UpperCaseAscii(list.Items(i)->FullPath()) == tw::UpperCaseAscii(pests.Exe())) pest = list.Items(i);
    ASSERT_NE(pest, nullptr);
    // Counted without reading their names: the image and the system's
    // libraries, more than the first module alone.
    EXPECT_GT(pest->ModuleCount(), 1u);
    EXPECT_TRUE(pest->Terminate());
    // A process ends some time after the request, so this waits up to 5 seconds for each copy
    // before asking again. The handles Pests still holds also keep Windows from giving the process
    // id to another program, which the second Terminate could otherwise hit.
    ASSERT_TRUE(pests.AllEnded());
    EXPECT_FALSE(pest->Terminate()) << "an ended process cannot be ended";
}

TEST_F(ProcessTest, TerminateByPath) {
    Pests pests(program.Path("TestPest.exe"));
    pests.Start(2);
    EXPECT_FALSE(tw::TerminateByPath(program.Path("NotRunning.exe")));
    EXPECT_TRUE(pests.AnyRunning()) << "a path that matches nothing ends nothing";
    // The upper-case form of the path checks that matching ignores case, and the two running
    // copies check that the call goes on after its first match.
    EXPECT_TRUE(tw::TerminateByPath(tw::UpperCaseAscii(pests.Exe())));
    EXPECT_TRUE(pests.AllEnded()) << "every copy ends";
}

// ---- the memory monitor

class MonitorTest : public ProcessTest {
protected:
    // Copies the database before the form is created, so the pest has an entry to be matched
    // against from the first pass.
    TMainForm& Start() {
        CopySampleDatabase();
        return UiTest::Start();
    }
    // Gives -1 when no row has the path. A pass can change the rows, so callers ask again after
    // one instead of keeping an old number.
    int RowOf(const std::string& path) const {
        const tw::TListView& view = *form->MonitorPage->ProcessList;
        for (int r = 0; r < view.Count(); ++r)
            if (tw::UpperCaseAscii(view.ItemText(r, 0)) == tw::UpperCaseAscii(path)) return r;
        return -1;
    }
};

const char* const kPestDescriptions[] = {"Tarnwick Test Pest process",
                                         "Tarnwick Test Pest (harmless test program)"};

// Accepts either text, so the tests do not depend on which of the two descriptions the monitor
// shows.
bool IsPestDescription(const std::string& text) {
    return text == kPestDescriptions[0] || text == kPestDescriptions[1];
}

TEST_F(MonitorTest, APassMarksKnownProgramsAndSwitchesOn) {
    Pests pests(program.Path("TestPest.exe"));
    pests.Start(2);
    TMainForm& f = Start();
    // With this setting on, the pass would end the pests and add to their status text; here they
    // must still be running when the monitor is switched off.
    f.SettingsPage->chkAutoTerminate->SetChecked(false);
    f.Monitor().lblAMEnableClick();

    tw::TMonitorPage& page = *f.MonitorPage;
    const int row = RowOf(pests.Exe());
    ASSERT_GE(row, 0);
    EXPECT_TRUE(IsPestDescription(page.ProcessList->ItemText(row, 1))) << page.ProcessList->ItemText(row, 1);
    const int own = RowOf(BuildBin() + "app_tests.exe");
    ASSERT_GE(own, 0);
    EXPECT_EQ(page.ProcessList->ItemText(own, 1), "No");
    // Compares neighbours by the user's locale, where equal names may follow each other. A plain
    // byte comparison would order differently: it puts "Z" (0x5A) before "a" (0x61).
    for (int r = 1; r < page.ProcessList->Count(); ++r)
        EXPECT_NE(CompareStringA(LOCALE_USER_DEFAULT, 0, page.ProcessList->ItemText(r - 1, 0).c_str(), -1,
                                 page.ProcessList->ItemText(r, 0).c_str(), -1),
                  CSTR_GREATER_THAN)
            << "sorted by name";
    EXPECT_EQ(page.ProcessList->ColumnWidth(0), 300);
    EXPECT_EQ(page.ProcessList->ColumnWidth(1), 116);
    EXPECT_EQ(page.lblAMEnable->Caption(), "Disable");
    EXPECT_EQ(page.lblAM->Caption(), "Memory monitor is enabled.");
    EXPECT_EQ(page.lblAM->Color(), tw::clGreen);
    EXPECT_EQ(page.lblAMProcessing->Caption(), "Monitoring...");
    EXPECT_EQ(f.StatusPage->lblAMStatus->Caption(), "Loaded");
    EXPECT_EQ(f.StatusPage->lblAMStatus->Color(), tw::clGreen);
    EXPECT_EQ(f.StatusPage->lblEnableDisable->Caption(), "Disable");
    EXPECT_TRUE(f.Monitor().ProcessTimer.Enabled());
    EXPECT_TRUE(pests.AnyRunning());

    // The Status page's link switches off through the same caption.
    f.StatusPage->lblEnableDisable->Click();
    EXPECT_EQ(page.ProcessList->Count(), 0);
    EXPECT_EQ(page.lblAMEnable->Caption(), "Enable");
    EXPECT_EQ(page.lblAM->Caption(), "Memory monitor is disabled.");
    EXPECT_EQ(page.lblAM->Color(), tw::clRed);
    EXPECT_EQ(page.lblAMProcessing->Caption(), "Ready.");
    EXPECT_FALSE(page.btnTerminate->Enabled());
    EXPECT_EQ(f.StatusPage->lblAMStatus->Caption(), "Not loaded");
    EXPECT_EQ(f.StatusPage->lblEnableDisable->Caption(), "Enable");
    EXPECT_FALSE(f.Monitor().ProcessTimer.Enabled());
}

// What a narrow column cuts stays readable: a width the user chose
// survives the next pass, a row's tip holds its whole text, and a wider
// window gives its room to the last column.
TEST_F(MonitorTest, RowsStayWholeToTheUser) {
    Pests pests(program.Path("TestPest.exe"));
    pests.Start(1);
    TMainForm& f = Start();
    f.SettingsPage->chkAutoTerminate->SetChecked(false);
    f.Monitor().lblAMEnableClick();
    tw::TListView& list = *f.MonitorPage->ProcessList;
    // 260 differs from the 116 a fresh list has, so a pass that set the widths again would be
    // noticed.
    list.SetColumnWidth(1, 260);
    f.Monitor().RunMonitorPass();
    EXPECT_EQ(list.ColumnWidth(1), 260) << "the user's width stays through a pass";

    const int row = RowOf(pests.Exe());
    ASSERT_GE(row, 0);
    const std::string whole = "Process name: " + list.ItemText(row, 0) + "\r\nAd status: " + list.ItemText(row, 1);
    EXPECT_EQ(list.RowTip(row), whole);
    // Plays the notification a list view sends when it wants a tip. The handler has to fill this
    // buffer, which starts empty so that an unanswered notification fails the comparison.
    wchar_t buffer[1024] = L"";
    NMLVGETINFOTIPW tip{};
    tip.hdr.code = LVN_GETINFOTIPW;
    tip.pszText = buffer;
    tip.cchTextMax = 1024;
    tip.iItem = row;
    list.Notify(&tip.hdr);
    EXPECT_EQ(tw::PathOfWide(buffer), whole) << "the tip the control shows";

    SetWindowPos(f.Handle(), nullptr, 0, 0, 642, 500, SWP_NOMOVE | SWP_NOZORDER);
    // Puts the column back to 116 first, so the width measured after the window grows comes from
    // the resize and not from the 260 set earlier.
    list.SetColumnWidth(1, 116);
    SetWindowPos(f.Handle(), nullptr, 0, 0, 1000, 500, SWP_NOMOVE | SWP_NOZORDER);
    RECT inside;
    GetClientRect(list.Handle(), &inside);
    EXPECT_GT(inside.right, 700);
    EXPECT_EQ(list.ColumnWidth(1), inside.right - list.ColumnWidth(0)) << "the last column takes the room";
    SetWindowPos(f.Handle(), nullptr, 0, 0, 642, 500, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(list.Handle(), &inside);
    // If the list were 416 wide inside with a first column of 300, 116 would be left and the
    // column would stay at 133; at 460 wide it would get 160.
    EXPECT_EQ(list.ColumnWidth(1), std::max<int>(133, inside.right - list.ColumnWidth(0)))
        << "back at its size, the room there, never narrower than it was made";
}

TEST_F(MonitorTest, AutomaticTerminationEndsEveryCopyAndSaysSo) {
    Pests pests(program.Path("TestPest.exe"));
    pests.Start(2);
    TMainForm& f = Start();
    ASSERT_TRUE(f.SettingsPage->chkAutoTerminate->Checked());
    f.Options().TrayIcon().Show();  // as when the window is minimized to the tray
    f.Monitor().RunMonitorPass();
    const int row = RowOf(pests.Exe());
    ASSERT_GE(row, 0);
    const std::string status = f.MonitorPage->ProcessList->ItemText(row, 1);
    // Searches from the end, so only the suffix is cut off. In "Tarnwick Test Pest process -
    // Terminated" the cut is at 26, and the first 26 characters are the description.
    const size_t cut = status.rfind(" - Terminated");
    ASSERT_NE(cut, std::string::npos) << status;
    EXPECT_TRUE(IsPestDescription(status.substr(0, cut))) << status;
    EXPECT_TRUE(pests.AllEnded());
    // Told after the rows show it: in the history, and in the tray.
    const std::vector<std::string> history = History();
    // Both copies share one path and so one row, which is why two ended processes leave a single
    // event.
    ASSERT_EQ(history.size(), 1u) << "one row, one event";
    EXPECT_EQ(history[0], std::string(tw::history::kProcessEnded) + ": " + f.MonitorPage->ProcessList->ItemText(row, 0) +
                              " (" + status.substr(0, cut) + ")");
    EXPECT_EQ(f.Options().TrayIcon().LastBalloon, "Tarnwick ended a malicious program\n" +
                                                      f.MonitorPage->ProcessList->ItemText(row, 0) + "\n" +
                                                      status.substr(0, cut));
    f.Options().TrayIcon().Hide();
    f.Monitor().RunMonitorPass();
    EXPECT_EQ(RowOf(pests.Exe()), -1) << "the next pass no longer lists it";
}

TEST_F(MonitorTest, TerminateButton) {
    Pests pests(program.Path("TestPest.exe"));
    pests.Start(1);
    TMainForm& f = Start();
    f.SettingsPage->chkAutoTerminate->SetChecked(false);
    tw::TListView& view = *f.MonitorPage->ProcessList;
    tw::TButton& terminate = *f.MonitorPage->btnTerminate;

    // Off: nothing, even when enabled.
    terminate.SetEnabled(true);
    terminate.Click();
    EXPECT_TRUE(dialogs.boxes.size() == 1u) << "only the start-up question";
    dialogs.boxes.clear();

    f.Monitor().RunMonitorPass();
    f.Monitor().btnTerminateClick();
    EXPECT_TRUE(dialogs.boxes.empty()) << "no row selected";

    view.Select(RowOf(pests.Exe()));
    f.Monitor().ProcessListClick();
    EXPECT_TRUE(terminate.Enabled());
    dialogs.answers = {IDNO};
    terminate.Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Are you sure you want to terminate the process\n\"" + view.ItemText(RowOf(pests.Exe()), 0) + "\" ?");
    EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
    // The mask checks just these two flags and lets the box carry others.
    EXPECT_EQ(dialogs.boxes[0].flags & (MB_YESNO | MB_ICONQUESTION), UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(pests.AnyRunning());

    // Read before the answer is Yes, because the row is gone afterwards and the history line is
    // compared with these texts.
    const std::string shown = view.ItemText(RowOf(pests.Exe()), 0);
    const std::string description = view.ItemText(RowOf(pests.Exe()), 1);
    dialogs.answers = {IDYES};
    terminate.Click();
    EXPECT_TRUE(pests.AllEnded());
    EXPECT_EQ(RowOf(pests.Exe()), -1);
    EXPECT_FALSE(terminate.Enabled());
    EXPECT_EQ(History(), std::vector<std::string>{std::string(tw::history::kProcessTerminated) + ": " + shown + " (" +
                                                   description + ")"});

    // A row whose program cannot be ended (here: it ended after the pass).
    Pests late(program.Path("TestPest.exe"));
    late.Start(1);
    f.Monitor().RunMonitorPass();
    const int row = RowOf(late.Exe());
    ASSERT_GE(row, 0);
    view.Select(row);
    const std::string caption = view.ItemText(row, 0);
    // Ends the process without the monitor's knowledge. The row from the last pass is still there,
    // so the button acts on a process that no longer exists.
    ASSERT_TRUE(tw::TerminateByPath(late.Exe()));
    ASSERT_TRUE(late.AllEnded());
    dialogs.boxes.clear();
    dialogs.answers = {IDYES};
    terminate.Click();
    // The question comes first and the failure notice second, hence index 1 below.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "Unable to kill process \"" + caption + "\" !");
    EXPECT_EQ(dialogs.boxes[1].caption, "Warning");
    EXPECT_TRUE(dialogs.boxes[1].flags & MB_ICONWARNING);
    EXPECT_EQ(view.ItemText(row, 0), caption) << "the row stays";
}

// Clicks a link of the monitor page the way the mouse does, as messages
// that wait in the queue until the window next looks at it.
void PostClick(const tw::TLabel& link, HWND page) {
    const RECT& r = link.Bounds();
    // The messages go to the page's window, so the point is in its client coordinates, x in the
    // low word and y in the high word. A link from 10 to 70 across is clicked at x = 40.
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageA(page, WM_MOUSEMOVE, 0, at);
    PostMessageA(page, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(page, WM_LBUTTONUP, 0, at);
}

TEST_F(MonitorTest, ClicksDuringAPass) {
    Pests pests(program.Path("TestPest.exe"));
    pests.Start(1);
    TMainForm& f = Start();
    f.SettingsPage->chkAutoTerminate->SetChecked(false);
    tw::TMonitorPage& page = *f.MonitorPage;
    // Every lookup looks at the queue, so the clicks land inside the pass.
    tw::Application().PumpIntervalMs = 0;

    // "Enable" clicked again while the first pass runs: no pass inside it.
    PostClick(*page.lblAMEnable, page.Handle());
    // This call starts the one pass that counts. The queued click is handled inside it and asks
    // for another, which is refused: one started, one refused.
    f.Monitor().lblAMEnableClick();
    EXPECT_EQ(f.Monitor().PassesStarted, 1);
    EXPECT_EQ(f.Monitor().PassesRefused, 1);
    EXPECT_TRUE(f.Monitor().IsOn());

    // "Disable" clicked while a refresh looks things up: the monitor stays
    // off, and the pass does not switch it on again when it ends.
    PostClick(*page.lblAMEnable, page.Handle());
    f.Monitor().RunMonitorPass();
    EXPECT_FALSE(f.Monitor().IsOn());
    EXPECT_EQ(page.lblAMEnable->Caption(), "Enable");
    EXPECT_EQ(page.lblAM->Caption(), "Memory monitor is disabled.");
    EXPECT_EQ(f.StatusPage->lblAMStatus->Caption(), "Not loaded");
    EXPECT_EQ(page.ProcessList->Count(), 0);
    EXPECT_FALSE(f.Monitor().ProcessTimer.Enabled());
    // The application object is shared with later tests, which should not run with an interval of
    // zero.
    tw::Application().PumpIntervalMs = 10;
}

TEST_F(MonitorTest, IntervalsAndAutomaticStart) {
    // Written before Start, because the form takes its stored settings when it is created.
    WriteFile(program.Path("Tarnwick.ini"),
              "[Settings]\r\ncomboSpeed_ItemIndex=6\r\nchkAutoStartMonitor_Checked=True\r\n"
              "chkAutoTerminate_Checked=False\r\n");
    TMainForm& f = Start();
    EXPECT_EQ(f.Monitor().ProcessTimer.Interval(), 60000u) << "the stored entry's pace";
    EXPECT_TRUE(f.Monitor().IsOn()) << "started with the program";
    EXPECT_TRUE(f.Monitor().ProcessTimer.Enabled());

    struct Case { int index; unsigned ms; };
    // A higher index means a faster pace: 3600000 ms is an hour, 300000 five minutes, then 30 and
    // 10 seconds.
    const Case cases[] = {{0, 3600000}, {4, 300000}, {7, 30000}, {8, 10000}};
    for (const Case& c : cases) {
        f.SettingsPage->comboSpeed->SetItemIndex(c.index);
        // Windows sends no change notice for a selection made by the program, so the handler is
        // called here as a user's choice would.
        f.SettingsPage->comboSpeed->OnChange();
        EXPECT_EQ(f.Monitor().ProcessTimer.Interval(), c.ms) << c.index;
    }
}

}  // namespace
}  // namespace twtest
