// The registry monitor with real threads and the Wine registry. Wine, like
// Windows, signals nothing when a value is set to the data it holds, so
// every change below writes new data.
#include "browser/RMT.h"
#include "RegistryFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace twtest {
namespace {

using tw::TRegMonitorThread;

class RegMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        key = "Software\\TarnwickTest\\Monitor" + std::to_string(rd());
        ASSERT_TRUE(SetText(key, "Seed", "0"));
    }
    void TearDown() override {
        for (auto& m : monitors) {
            m->StopMonitor();
            m->WaitForEnd(5000);
        }
        SHDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    }

    std::shared_ptr<TRegMonitorThread> Monitor(const std::string& path) {
        auto m = TRegMonitorThread::Create();
        m->FWnd = window.hwnd;
        m->FKey = path;
        m->FRootKey = HKEY_CURRENT_USER;
        monitors.push_back(m);
        return m;
    }
    // A running monitor whose notification is registered: changes until
    // the first report arrives, then forgets the reports.
    std::shared_ptr<TRegMonitorThread> Running() {
        auto m = Monitor(key);
        m->ResumeMonitor();
        const bool reported = ReportWindow::PumpUntil([&] {
            Change();
            ReportWindow::Pump(20);
            return !window.reports.empty();
        }, 5000);
        EXPECT_TRUE(reported) << "the monitor never reported";
        ReportWindow::Pump(100);
        window.reports.clear();
        return m;
    }
    void Change(const char* name = "Value") { SetText(key, name, std::to_string(++serial)); }
    size_t ReportsAfter(DWORD ms) {
        ReportWindow::Pump(ms);
        return window.reports.size();
    }

    std::string key;
    ReportWindow window;
    std::vector<std::shared_ptr<TRegMonitorThread>> monitors;
    int serial = 0;
};

TEST_F(RegMonitorTest, OneMessagePerBurstNamingTheKey) {
    auto m = Running();
    // The monitor wakes at the first change, registers again and sends its
    // message, which waits for our pump; the other changes all fall between
    // that registration and the next: one report more.
    Change();
    Sleep(300);
    for (int i = 0; i < 20; ++i) Change(i % 2 ? "A" : "B");
    ASSERT_EQ(ReportsAfter(500), 2u);
    EXPECT_EQ(window.reports[0].root, reinterpret_cast<WPARAM>(HKEY_CURRENT_USER));
    EXPECT_EQ(window.reports[0].root & 0xFFFFFFFFu, 0x80000001u);
    EXPECT_EQ(window.reports[0].key, key);
    // And the next change is seen again.
    Change();
    EXPECT_EQ(ReportsAfter(500), 3u);
}

// A change made while the window handles a report is reported next: it
// was once lost, because the notification was registered again only after
// the report, and a hijacker's write right after the guard's went unseen.
TEST_F(RegMonitorTest, AChangeMadeWhileTheMessageIsHandledIsReportedNext) {
    auto m = Running();
    window.onReport = [&] {
        if (window.reports.size() == 1) Change("Inside");
    };
    Change();
    EXPECT_EQ(ReportsAfter(500), 2u);
}

TEST_F(RegMonitorTest, PausedHoldsTheReportBackUntilResumed) {
    auto m = Running();
    m->PauseMonitor();
    Change();
    Change();
    EXPECT_EQ(ReportsAfter(400), 0u);
    m->ResumeMonitor();
    EXPECT_EQ(ReportsAfter(400), 1u);
    EXPECT_EQ(m->PauseCount(), 0);
}

TEST_F(RegMonitorTest, TwoPausesNeedTwoResumes) {
    auto m = Running();
    m->PauseMonitor();
    m->PauseMonitor();
    Change();
    m->ResumeMonitor();
    EXPECT_EQ(ReportsAfter(400), 0u);
    m->ResumeMonitor();
    EXPECT_EQ(ReportsAfter(400), 1u);
    // A resume of a running monitor changes nothing: the count stays at 0
    // and one pause holds it again.
    m->ResumeMonitor();
    EXPECT_EQ(m->PauseCount(), 0);
    m->PauseMonitor();
    Change();
    EXPECT_EQ(ReportsAfter(300), 1u);
    m->ResumeMonitor();
    EXPECT_EQ(ReportsAfter(300), 2u);
}

// As the guard does: paused, it writes what it holds only where it differs;
// its write comes back once, finds nothing to do, and the reports end.
TEST_F(RegMonitorTest, PauseAndResumeInsideTheHandlingAsTheGuardDoes) {
    auto m = Running();
    window.onReport = [&] {
        m->PauseMonitor();
        if (GetText(key, "Held") != "held") SetText(key, "Held", "held");
        m->ResumeMonitor();
    };
    Change();
    EXPECT_EQ(ReportsAfter(600), 2u);
}

TEST_F(RegMonitorTest, NothingAfterStopAndTheThreadEnds) {
    auto m = Running();
    m->StopMonitor();
    Change();
    EXPECT_EQ(ReportsAfter(400), 0u);
    EXPECT_TRUE(m->WaitForEnd(5000));
    EXPECT_TRUE(m->Ended());
    // Operations on an ended monitor do nothing.
    m->PauseMonitor();
    m->ResumeMonitor();
    m->StopMonitor();
}

TEST_F(RegMonitorTest, StopWhilePausedEndsWithoutReport) {
    auto m = Running();
    m->PauseMonitor();
    Change();
    ReportWindow::Pump(100);
    m->StopMonitor();
    EXPECT_TRUE(m->WaitForEnd(5000));
    EXPECT_EQ(window.reports.size(), 0u);
}

TEST_F(RegMonitorTest, AMissingKeyEndsTheMonitorSilentlyAndFreesIt) {
    std::weak_ptr<TRegMonitorThread> weak;
    {
        auto m = TRegMonitorThread::Create();
        m->FWnd = window.hwnd;
        m->FKey = key + "\\Missing";
        weak = m;
        m->ResumeMonitor();
    }
    EXPECT_TRUE(ReportWindow::PumpUntil([&] { return weak.expired(); }, 5000)) << "not freed";
    Change();
    EXPECT_EQ(ReportsAfter(200), 0u);
}

TEST_F(RegMonitorTest, NotStartedUntilResumed) {
    auto m = Monitor(key);
    EXPECT_EQ(m->PauseCount(), 1);
    Change();
    EXPECT_EQ(ReportsAfter(200), 0u);
    EXPECT_FALSE(m->Ended());
}

TEST_F(RegMonitorTest, AStoppedMonitorFreesItselfWhenItsOwnerLetGo) {
    auto m = Running();
    std::weak_ptr<TRegMonitorThread> weak = m;
    m->StopMonitor();
    monitors.clear();
    m.reset();
    EXPECT_TRUE(ReportWindow::PumpUntil([&] { return weak.expired(); }, 5000));
}

// The window has gone while the monitor waits in its send: the send fails,
// the monitor goes on and ends when asked.
TEST_F(RegMonitorTest, AWindowThatIsGoneDoesNotHoldTheMonitor) {
    auto m = Running();
    Change();
    Sleep(100);  // the monitor now waits in its send
    DestroyWindow(window.hwnd);
    window.hwnd = nullptr;
    ReportWindow::Pump(100);
    m->StopMonitor();
    EXPECT_TRUE(m->WaitForEnd(5000));
}

}  // namespace
}  // namespace twtest
