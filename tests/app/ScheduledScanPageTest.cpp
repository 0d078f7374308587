// The Settings page's scheduled scan driven as a user does, with the real
// window, the real dialog and Wine's own task scheduler in the group's
// prefix: what the page and the dialog show is what the scheduler holds.
#include "UiTestSupport.h"

#include "schedule/ScheduledScanTask.h"
#include "settings/ScheduleForm.h"

namespace twtest {
namespace {

using tw::TScanSchedule;
using tw::TScheduledScanTask;
using tw::TScheduleForm;

class ScheduledScanPageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        tw::DeleteScheduledScan();
    }
    void TearDown() override {
        tw::Application().OnModalShow = nullptr;
        tw::DeleteScheduledScan();
        UiTest::TearDown();
    }
    std::string Exe() const { return program.Path("Tarnwick.exe"); }
    tw::TMainForm& StartWith(const std::string& exe) {
        tw::MainFormOptions o = Options();
        o.programPath = exe;
        form = std::make_unique<tw::TMainForm>(o);
        form->Create();
        form->Show();
        dialogs.boxes.clear();  // the start's own (no database here)
        return *form;
    }
    std::string Summary() const { return form->SettingsPage->lblSchedule->Caption(); }
    // Clicks Change..., lets look at the dialog as it opens, sets it as
    // a user picks the entries, and clicks OK.
    void Change(const std::function<void(TScheduleForm&)>& pick, TScanSchedule* opened = nullptr) {
        tw::Application().OnModalShow = [&](tw::TForm& f) {
            auto& dialog = static_cast<TScheduleForm&>(f);
            if (opened) *opened = dialog.Chosen();
            pick(dialog);
            dialog.comboRepeatChange();
            dialog.btnOK->Click();
        };
        form->SettingsPage->btnSchedule->Click();
        tw::Application().OnModalShow = nullptr;
    }
    static void Pick(TScheduleForm& d, int repeat, int day, int hour, int minute, bool complete, bool repair) {
        d.comboRepeat->SetItemIndex(repeat);
        d.comboDay->SetItemIndex(day);
        d.comboHour->SetItemIndex(hour);
        d.comboMinute->SetItemIndex(minute);
        d.comboKind->SetItemIndex(complete ? 1 : 0);
        d.chkRepair->SetChecked(repair);
    }
};

TEST_F(ScheduledScanPageTest, SetChangedAndTurnedOffFromThePage) {
    tw::TMainForm& f = StartWith(Exe());
    f.btnSettingsClick();
    EXPECT_EQ(Summary(), "Off");
    EXPECT_TRUE(f.SettingsPage->btnSchedule->Enabled());

    struct Step {
        const char* name;
        int repeat, day, hour, minute;
        bool complete, repair;
        const char* summary;
        const char* parameters;  // before the report's path
    };
    const Step steps[] = {
        {"daily smart", TScanSchedule::Daily, 1, 12, 0, false, false, "Daily at 12:00, smart check", "/scan /report "},
        {"changed to weekly complete with repair", TScanSchedule::Weekly, 5, 21, 45, true, true,
         "Weekly on Friday at 21:45, complete check and repair", "/scan /full /repair /report "},
    };
    TScanSchedule last;
    for (const Step& s : steps) {
        TScanSchedule opened;
        Change([&](TScheduleForm& d) { Pick(d, s.repeat, s.day, s.hour, s.minute, s.complete, s.repair); }, &opened);
        EXPECT_EQ(opened, last) << s.name << ": the dialog opens on the schedule in force";
        EXPECT_TRUE(dialogs.boxes.empty()) << s.name << ": " << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
        EXPECT_EQ(Summary(), s.summary) << s.name;
        const TScheduledScanTask task = tw::ReadScheduledScan();
        ASSERT_EQ(task.status, TScheduledScanTask::Present) << s.name << ": " << task.error;
        EXPECT_EQ(task.application, Exe()) << s.name;
        EXPECT_EQ(task.parameters, s.parameters + ("\"" + program.Path("ScheduledScan.txt") + "\"")) << s.name;
        last = task.schedule;
    }

    Change([](TScheduleForm& d) { d.comboRepeat->SetItemIndex(TScanSchedule::Off); });
    EXPECT_EQ(tw::ReadScheduledScan().status, TScheduledScanTask::Absent);
    EXPECT_EQ(Summary(), "Off");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ScheduledScanPageTest, CancelChangesNothing) {
    tw::TMainForm& f = StartWith(Exe());
    f.btnSettingsClick();
    tw::Application().OnModalShow = [](tw::TForm& dialog) {
        auto& d = static_cast<TScheduleForm&>(dialog);
        d.comboRepeat->SetItemIndex(TScanSchedule::Daily);
        d.btnCancel->Click();
    };
    f.SettingsPage->btnSchedule->Click();
    EXPECT_EQ(tw::ReadScheduledScan().status, TScheduledScanTask::Absent);
    EXPECT_EQ(Summary(), "Off");
}

// The scheduler is the record: a task changed while the page was away is
// what the page shows when it comes back.
TEST_F(ScheduledScanPageTest, ThePageShowsWhatTheSchedulerHoldsNow) {
    tw::TMainForm& f = StartWith(Exe());
    f.btnSettingsClick();
    EXPECT_EQ(Summary(), "Off");
    f.StatusBtnClick();
    ASSERT_FALSE(tw::SaveScheduledScan(TScanSchedule{TScanSchedule::Weekly, 7, 5, 0, false, true}, Exe(),
                                       program.Dir()));
    f.btnSettingsClick();
    EXPECT_EQ(Summary(), "Weekly on Sunday at 07:05, smart check and repair");
    f.StatusBtnClick();
    ASSERT_FALSE(tw::SaveScheduledScan(TScanSchedule{TScanSchedule::Daily, 7, 5, 0, false, false},
                                       "C:\\Old Folder\\Tarnwick.exe", "C:\\Old Folder\\"));
    f.btnSettingsClick();
    EXPECT_EQ(Summary(), "Daily at 07:05, smart check, by another copy of Tarnwick");
    f.StatusBtnClick();
    tw::DeleteScheduledScan();
    f.btnSettingsClick();
    EXPECT_EQ(Summary(), "Off");
}

TEST_F(ScheduledScanPageTest, AScheduleThatCannotBeSavedIsToldAndNotShown) {
    // A program path with a double quote cannot be carried by a task.
    StartWith(program.Path("Tarn\"wick.exe"));
    form->btnSettingsClick();
    Change([](TScheduleForm& d) { Pick(d, TScanSchedule::Daily, 1, 9, 0, false, false); });
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.rfind("The scheduled scan could not be saved.\n\n", 0), 0u) << dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
    EXPECT_EQ(Summary(), "Off");
    EXPECT_EQ(tw::ReadScheduledScan().status, TScheduledScanTask::Absent);
}

// The scheduler's class pointed at a library that is not there, as on a
// system without the task scheduler; put back at the end. (The classes of
// the user alone do not override the machine's under Wine.)
class NoTaskScheduler {
public:
    NoTaskScheduler() {
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kKey, 0, KEY_READ | KEY_WRITE, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        char text[MAX_PATH] = "";
        DWORD size = sizeof text - 1;
        if (RegQueryValueExA(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS)
            saved_ = text;
        Set("C:\\nowhere\\mstask.dll");
    }
    ~NoTaskScheduler() {
        if (!key_) return;
        Set(saved_);
        RegCloseKey(key_);
    }
    NoTaskScheduler(const NoTaskScheduler&) = delete;
    NoTaskScheduler& operator=(const NoTaskScheduler&) = delete;

private:
    void Set(const std::string& path) {
        RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1));
    }
    static constexpr const char* kKey = "CLSID\\{148BD52A-A2AB-11CE-B11F-00AA00530503}\\InprocServer32";
    HKEY key_ = nullptr;
    std::string saved_;
};

TEST_F(ScheduledScanPageTest, WithoutTheSchedulerThePageSaysSoAndTheButtonIsOff) {
    tw::TMainForm& f = StartWith(Exe());
    {
        const NoTaskScheduler none;
        ASSERT_EQ(tw::ReadScheduledScan().status, TScheduledScanTask::NoScheduler);
        f.btnSettingsClick();
        EXPECT_EQ(Summary(), "The task scheduler is not available on this system.");
        EXPECT_FALSE(f.SettingsPage->btnSchedule->Enabled());
        f.StatusBtnClick();
    }
    f.btnSettingsClick();
    EXPECT_EQ(Summary(), "Off") << "the scheduler back, the page sees it again";
    EXPECT_TRUE(f.SettingsPage->btnSchedule->Enabled());
}

}  // namespace
}  // namespace twtest
