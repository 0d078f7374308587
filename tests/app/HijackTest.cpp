// The start page and ActiveX guards in the real main window, with the real
// registry monitor threads and the Wine registry: changes made from outside
// while the window handles its messages, as a user's other programs make
// them. Wine signals no change when a value is set to the data it holds,
// so every outside change writes new data.
#include "UiTestSupport.h"

#include "browser/HijackGuard.h"
#include "browser/RegistryFixture.h"

#include <atomic>

namespace twtest {
namespace {

using tw::kStartPageKey;
using tw::kZoneKey;
using tw::TMainForm;

const char kStartPage[] = "Start Page";

class HijackTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Both watched keys exist, so both monitors run.
        ASSERT_TRUE(SetText(kStartPageKey, kStartPage, "http://before.example/"));
        ASSERT_TRUE(SetNumber(kZoneKey, "1001", 1));
        ASSERT_TRUE(SetNumber(kZoneKey, "1004", 1));
    }
    void StoreOptions(const std::string& lines) {
        WriteFile(program.Path("Tarnwick.ini"), "[Settings]\r\n" + lines);
    }
    // Created, not yet shown: the stored options not yet applied.
    TMainForm& Create() {
        form = std::make_unique<TMainForm>(Options());
        form->Create();
        return *form;
    }
    TMainForm& Start() {
        UiTest::Start();
        ReportWindow::Pump(300);  // the reports of the loading's own writes
        return *form;
    }
    tw::THijackGuard& Guard() { return form->Hijack(); }
    void Click(tw::TCheckBox* box) { SendMessageA(box->Handle(), BM_CLICK, 0, 0); }
    // Pumps until no report has come for quietMs; false if that never
    // happens within ms. No event tells that a monitor has nothing more
    // to send, so this waits out a quiet time: a report follows the change
    // that causes it within milliseconds (the monitor's thread wakes on
    // the change and sends at once), and guards answering each other
    // report again as fast, so a third of a second without one, many
    // times that gap, means the exchange has ended.
    bool Settles(DWORD quietMs = 300, DWORD ms = 8000) {
        const DWORD start = GetTickCount();
        int seen = Guard().ReportsReceived;
        DWORD quietSince = GetTickCount();
        while (GetTickCount() - start < ms) {
            ReportWindow::Pump(20);
            if (Guard().ReportsReceived != seen) {
                seen = Guard().ReportsReceived;
                quietSince = GetTickCount();
            } else if (GetTickCount() - quietSince >= quietMs) {
                return true;
            }
        }
        return false;
    }
    static bool Becomes(const std::function<bool()>& pred) { return ReportWindow::PumpUntil(pred, 5000); }
};

TEST_F(HijackTest, StoredGuardCorrectsTheStartPageWhileLoadingAndHoldsIt) {
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n");
    TMainForm& f = Start();
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://home.example/");
    EXPECT_EQ(f.lblHP->Caption(), "Enabled");
    EXPECT_TRUE(f.HijackPage->Homepage->Enabled());

    // Changed in the browser's options: back at once.
    for (const char* outside : {"http://evil.example/", "http://HOME.example/"}) {
        ASSERT_TRUE(SetText(kStartPageKey, kStartPage, outside));
        EXPECT_TRUE(Becomes([] { return GetText(kStartPageKey, kStartPage) == "http://home.example/"; }))
            << outside;
    }
    // With only this guard on, the ActiveX values are never written.
    EXPECT_EQ(GetNumber(kZoneKey, "1001"), 1);
    EXPECT_EQ(Guard().PolicyWrites, 0);
    EXPECT_TRUE(Settles());
    // Each change put back is kept; the loading's own write is not one.
    const std::string putBack = std::string(tw::history::kStartPagePutBack) + ": \"http://home.example/\" in place of ";
    EXPECT_EQ(History(), (std::vector<std::string>{putBack + "\"http://evil.example/\"",
                                                   putBack + "\"http://HOME.example/\""}));
}

TEST_F(HijackTest, TypingWritesTheStartPageWithEveryKeystroke) {
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n");
    TMainForm& f = Start();
    HWND edit = f.HijackPage->Homepage->Handle();
    SendMessageA(edit, EM_SETSEL, 100, 100);
    for (char c : std::string("ab")) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://home.example/ab");
    // The comparison is case-sensitive: a change of case is written.
    f.HijackPage->Homepage->SetCaption("http://HOME.example/ab");
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://HOME.example/ab");
    EXPECT_TRUE(Settles());
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://HOME.example/ab");
}

TEST_F(HijackTest, ActiveXGuardAloneBringsThePolicyBackAndLeavesTheStartPage) {
    StoreOptions("chkDisableActiveX_Checked=True\r\n");
    TMainForm& f = Start();
    EXPECT_EQ(GetNumber(kZoneKey, "1001"), 3);
    EXPECT_EQ(GetNumber(kZoneKey, "1004"), 3);
    EXPECT_EQ(f.lblHP->Caption(), "Disabled");

    ASSERT_TRUE(SetText(kStartPageKey, kStartPage, "http://other.example/"));
    ASSERT_TRUE(SetNumber(kZoneKey, "1001", 0));
    EXPECT_TRUE(Becomes([] { return GetNumber(kZoneKey, "1001") == 3; }));
    EXPECT_TRUE(Settles());
    EXPECT_EQ(GetNumber(kZoneKey, "1004"), 3);
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://other.example/");
    EXPECT_EQ(Guard().StartPageWrites, 0);
    EXPECT_EQ(History(), std::vector<std::string>{std::string(tw::history::kActiveXPutBack) +
                                                   ": ActiveX controls are not run in the Internet zone."});
}

TEST_F(HijackTest, UncheckingAllowsOnceAndThePausedMonitorReportsOnceWhenCheckedAgain) {
    StoreOptions("chkDisableActiveX_Checked=True\r\n");
    TMainForm& f = Start();
    f.HijackBtnClick();
    const int writes = Guard().PolicyWrites;
    Click(f.HijackPage->chkDisableActiveX);
    EXPECT_EQ(GetNumber(kZoneKey, "1001"), 0);
    EXPECT_EQ(GetNumber(kZoneKey, "1004"), 1);
    EXPECT_EQ(Guard().PolicyWrites, writes + 1);
    ASSERT_TRUE(Settles());
    EXPECT_EQ(Guard().ZoneMonitor->PauseCount(), 1);

    // Held back while paused.
    const int reports = Guard().ReportsReceived;
    ASSERT_TRUE(SetNumber(kZoneKey, "1001", 2));
    ReportWindow::Pump(500);
    EXPECT_EQ(Guard().ReportsReceived, reports);
    EXPECT_EQ(GetNumber(kZoneKey, "1001"), 2);

    // Checked again: 3 and 3, and the held report comes once.
    Click(f.HijackPage->chkDisableActiveX);
    EXPECT_EQ(GetNumber(kZoneKey, "1001"), 3);
    EXPECT_TRUE(Becomes([&] { return Guard().ReportsReceived == reports + 1; }));
    EXPECT_TRUE(Settles());
    EXPECT_EQ(Guard().ReportsReceived, reports + 1);
    EXPECT_EQ(Guard().ZoneMonitor->PauseCount(), 0);
}

TEST_F(HijackTest, UncheckingTheHomepageGuardLetsTheStartPageGo) {
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n");
    TMainForm& f = Start();
    f.HijackBtnClick();
    Click(f.HijackPage->chkEnableMonitor);
    EXPECT_EQ(f.lblHP->Caption(), "Disabled");
    EXPECT_FALSE(f.HijackPage->Homepage->Enabled());
    ASSERT_TRUE(SetText(kStartPageKey, kStartPage, "http://elsewhere.example/"));
    ReportWindow::Pump(500);
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://elsewhere.example/");

    // On again (the page showing): corrected at once, and held.
    Click(f.HijackPage->chkEnableMonitor);
    EXPECT_EQ(f.lblHP->Caption(), "Enabled");
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://home.example/");
    EXPECT_EQ(GetFocus(), f.HijackPage->Homepage->Handle());
    ASSERT_TRUE(SetText(kStartPageKey, kStartPage, "http://elsewhere.example/"));
    EXPECT_TRUE(Becomes([] { return GetText(kStartPageKey, kStartPage) == "http://home.example/"; }));
}

TEST_F(HijackTest, BothGuardsOffChangeNothing) {
    Start();
    ASSERT_TRUE(SetText(kStartPageKey, kStartPage, "http://other.example/"));
    ASSERT_TRUE(SetNumber(kZoneKey, "1001", 0));
    EXPECT_TRUE(Becomes([&] { return Guard().ReportsReceived >= 2; })) << "both monitors report";
    EXPECT_TRUE(Settles());
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://other.example/");
    EXPECT_EQ(GetNumber(kZoneKey, "1001"), 0);
    EXPECT_EQ(Guard().StartPageWrites + Guard().PolicyWrites, 0);
}

// Reports arrive during the splash and the update question, before the
// stored options are applied: they do nothing.
TEST_F(HijackTest, AReportBeforeTheFirstShowDoesNothing) {
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n"
                 "chkDisableActiveX_Checked=True\r\n");
    Create();
    ASSERT_TRUE(SetText(kStartPageKey, kStartPage, "http://early.example/"));
    EXPECT_TRUE(Becomes([&] { return Guard().ReportsReceived >= 1; }));
    ReportWindow::Pump(200);
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://early.example/");
    EXPECT_EQ(Guard().StartPageWrites + Guard().PolicyWrites, 0);
    form->Show();
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://home.example/");
    EXPECT_EQ(GetNumber(kZoneKey, "1001"), 3);
}

// With both guards on, each guard's writes are reported to both monitors
// once; the exchange must end.
TEST_F(HijackTest, BothGuardsOnSettleAfterAChange) {
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n"
                 "chkDisableActiveX_Checked=True\r\n");
    Start();
    ASSERT_TRUE(Settles());
    const int reports = Guard().ReportsReceived;
    const int pageWrites = Guard().StartPageWrites, policyWrites = Guard().PolicyWrites;
    ASSERT_TRUE(SetText(kStartPageKey, kStartPage, "http://evil.example/"));
    ASSERT_TRUE(SetNumber(kZoneKey, "1004", 0));
    EXPECT_TRUE(Settles());
    EXPECT_EQ(GetText(kStartPageKey, kStartPage), "http://home.example/");
    EXPECT_EQ(GetNumber(kZoneKey, "1004"), 3);
    // The two changes, and the guard's two writes coming back.
    EXPECT_LE(Guard().ReportsReceived - reports, 5);
    EXPECT_EQ(Guard().StartPageWrites - pageWrites, 1);
    EXPECT_EQ(Guard().PolicyWrites - policyWrites, 1);
}

// Windows may report the guard's own write back to the monitor that sent
// the report (and reports a value set to the data it holds): such a report
// must find nothing to write, or the guards would answer each other for
// ever.
TEST_F(HijackTest, AReportOfTheGuardsOwnWritesWritesNothing) {
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n"
                 "chkDisableActiveX_Checked=True\r\n");
    TMainForm& f = Start();
    ASSERT_TRUE(Settles());
    const int pageWrites = Guard().StartPageWrites, policyWrites = Guard().PolicyWrites;
    for (int i = 0; i < 5; ++i)
        SendMessageA(f.Handle(), tw::WM_REGMONITORCHANGE, reinterpret_cast<WPARAM>(HKEY_CURRENT_USER),
                     reinterpret_cast<LPARAM>(kZoneKey));
    EXPECT_EQ(Guard().StartPageWrites, pageWrites);
    EXPECT_EQ(Guard().PolicyWrites, policyWrites);
    EXPECT_EQ(Guard().HomepageMonitor->PauseCount(), 0);
    EXPECT_EQ(Guard().ZoneMonitor->PauseCount(), 0);
}

TEST_F(HijackTest, AStartPageOfAnotherTypeGivesTheRegistryErrorAndTheMonitorsGoOn) {
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n"
                 "chkDisableActiveX_Checked=True\r\n");
    Start();
    ASSERT_TRUE(Settles());
    dialogs.boxes.clear();
    ASSERT_TRUE(SetNumber(kStartPageKey, kStartPage, 42));
    EXPECT_TRUE(Becomes([&] { return !dialogs.boxes.empty(); }));
    EXPECT_TRUE(Settles());
    ASSERT_FALSE(dialogs.boxes.empty());
    for (const Box& box : dialogs.boxes) {
        EXPECT_EQ(box.text, "Invalid data type for 'Start Page'");
        EXPECT_EQ(box.caption, "Tarnwall");
        EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    }
    EXPECT_EQ(Guard().HomepageMonitor->PauseCount(), 0);
    EXPECT_EQ(Guard().ZoneMonitor->PauseCount(), 0);
    // Still watching: once the value is text again, it is held.
    ASSERT_TRUE(SetText(kStartPageKey, kStartPage, "http://evil.example/"));
    EXPECT_TRUE(Becomes([] { return GetText(kStartPageKey, kStartPage) == "http://home.example/"; }));
}

TEST_F(HijackTest, AFailingReactionWhileLoadingShowsNothing) {
    ASSERT_TRUE(SetNumber(kStartPageKey, kStartPage, 42));
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n"
                 "chkPopupBlocker_Checked=True\r\n");
    TMainForm& f = Start();
    for (const Box& box : dialogs.boxes) EXPECT_EQ(box.caption, "Update");
    // Loading went on with the next option.
    EXPECT_TRUE(f.HijackPage->chkPopupBlocker->Checked());
}

// Changes both keys until *p (an atomic<bool>) is set. A thread procedure
// is WINAPI, which a lambda cannot be on i686.
DWORD WINAPI StormOfChanges(void* p) {
    auto* flag = static_cast<std::atomic<bool>*>(p);
    for (DWORD i = 0; !flag->load(); ++i) {
        SetText(kStartPageKey, kStartPage, "http://storm.example/" + std::to_string(i));
        SetNumber(kZoneKey, "1001", i % 2);
    }
    return 0;
}

// Shutdown while another program hammers both keys: the monitors are
// asked to stop and the window goes without waiting for them for long.
TEST_F(HijackTest, ShutdownDuringAStormOfChangesEnds) {
    StoreOptions("chkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n"
                 "chkDisableActiveX_Checked=True\r\n");
    Start();
    std::atomic<bool> stop{false};
    HANDLE thread = CreateThread(nullptr, 0, StormOfChanges, &stop, 0, nullptr);
    ASSERT_TRUE(thread);
    ReportWindow::Pump(500);
    std::weak_ptr<tw::TRegMonitorThread> homepage = Guard().HomepageMonitor, zone = Guard().ZoneMonitor;
    const int reports = Guard().ReportsReceived;
    const DWORD start = GetTickCount();
    form.reset();
    const DWORD closing = GetTickCount() - start;
    stop = true;
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    std::printf("shutdown during a storm of changes: %lu ms (%d reports handled before)\n",
                static_cast<unsigned long>(closing), reports);
    EXPECT_TRUE(ReportWindow::PumpUntil([&] { return homepage.expired() && zone.expired(); }, 5000));
}

TEST_F(HijackTest, PopupOptionDecidesTheNewWindowReaction) {
    TMainForm& f = Start();
    for (bool on : {false, true}) {
        f.HijackPage->chkPopupBlocker->SetChecked(on);
        bool cancel = false;
        f.Popups().IESnifferWBNewWindow2(cancel);
        EXPECT_EQ(cancel, on);
        f.Popups().IESnifferWBDocumentComplete(nullptr);  // no window: nothing to do
    }
}

}  // namespace
}  // namespace twtest
