// The scheduled scan's task in the real task scheduler of Wine: what is
// saved is read back through the scheduler's own interfaces (the program,
// its switches, the trigger), changed, and deleted.
#include "schedule/ScheduledScanTask.h"

#include "win/Com.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <mstask.h>

#include <string>

namespace {

using tw::TScanSchedule;
using tw::TScheduledScanTask;

// Both folder names have blanks, yet the application is expected back exactly like this, without
// quotation marks.
const char kExe[] = "C:\\Program Files\\Tarn wick\\Tarnwick.exe";
const char kDir[] = "C:\\Program Files\\Tarn wick\\";

std::string Take(LPWSTR text) {
    const std::string out = text ? tw::Narrow(text) : "<none>";
    CoTaskMemFree(text);
    return out;
}

// The task as the scheduler's interfaces give it, apart from the code
// under test.
struct Stored {
    bool found = false;
    HRESULT activate = S_OK;
    std::string application, parameters, directory;
    WORD triggers = 0;
    TASK_TRIGGER trigger{};
};

// The tests work in the real scheduler on the one task name the program uses, so the task is
// deleted before and after each of them; otherwise one test would read what another left.
class ScheduledScanTask : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_ITaskScheduler, reinterpret_cast<void**>(scheduler.put()))))
            << "Wine's task scheduler (mstask.dll) is not there";
        tw::DeleteScheduledScan();
    }
    void TearDown() override { tw::DeleteScheduledScan(); }

    std::wstring Name() const { return tw::Widen(tw::kScheduledTaskName); }

    Stored Read() const {
        Stored s;
        tw::ComRef<ITask> task;
        // The result is kept beside the flag, so that a test can tell a missing task from some
        // other failure; OffDeletesTheTask compares it with the file-not-found code.
        s.activate = scheduler->Activate(Name().c_str(), IID_ITask, reinterpret_cast<IUnknown**>(task.put()));
        if (FAILED(s.activate)) return s;
        s.found = true;
        LPWSTR text = nullptr;
        if (SUCCEEDED(task->GetApplicationName(&text))) s.application = Take(text);
        // Take has freed the last string; clearing the pointer keeps a freed address from being
        // carried into the next call.
        text = nullptr;
        if (SUCCEEDED(task->GetParameters(&text))) s.parameters = Take(text);
        text = nullptr;
        if (SUCCEEDED(task->GetWorkingDirectory(&text))) s.directory = Take(text);
        task->GetTriggerCount(&s.triggers);
        tw::ComRef<ITaskTrigger> trigger;
        if (s.triggers > 0 && SUCCEEDED(task->GetTrigger(0, trigger.put()))) {
            // The scheduler expects the structure's size to be filled in before the call, for
            // reading as for writing.
            s.trigger.cbTriggerSize = sizeof s.trigger;
            trigger->GetTrigger(&s.trigger);
        }
        return s;
    }

    // A task by the program's name with other switches, as another tool
    // (or the user in the scheduler's window) might leave it.
    void PlantTask(const wchar_t* parameters, TASK_TRIGGER_TYPE type) {
        // NewWorkItem only makes the task in memory. It is stored by IPersistFile::Save at the
        // end, so application, switches and trigger have to be set before that. A failed ASSERT
        // here leaves only this helper, not the test that called it.
        tw::ComRef<ITask> task;
        ASSERT_TRUE(SUCCEEDED(scheduler->NewWorkItem(Name().c_str(), CLSID_CTask, IID_ITask,
                                                     reinterpret_cast<IUnknown**>(task.put()))));
        task->SetApplicationName(L"C:\\other.exe");
        task->SetParameters(parameters);
        tw::ComRef<ITaskTrigger> trigger;
        WORD index = 0;
        ASSERT_TRUE(SUCCEEDED(task->CreateTrigger(&index, trigger.put())));
        TASK_TRIGGER t{};
        t.cbTriggerSize = sizeof t;
        t.wBeginYear = 2026;
        t.wBeginMonth = 1;
        t.wBeginDay = 1;
        t.wStartHour = 9;
        t.TriggerType = type;
        // Two days, where SaveScheduledScan writes an interval of one, so the row with /scan
        // switches still has a trigger the program does not make.
        if (type == TASK_TIME_TRIGGER_DAILY) t.Type.Daily.DaysInterval = 2;
        trigger->SetTrigger(&t);
        ASSERT_TRUE(SUCCEEDED(tw::QueryAs<IPersistFile>(task.get())->Save(nullptr, TRUE)));
    }

    // The order of these two members matters: the apartment is made first and destroyed last, so
    // it is there when SetUp creates the scheduler and still there when that reference is
    // released.
    tw::ComApartment apartment;
    tw::ComRef<ITaskScheduler> scheduler;
};

TEST_F(ScheduledScanTask, SavedAsSetAndReadBack) {
    struct Case {
        const char* name;
        // The values in order: how often, hour, minute, weekday, complete scan, repair. The fifth
        // brings /full and the sixth /repair, so {Weekly, 23, 59, 0, false, true} gives "/scan
        // /repair /report ". The weekday counts from 0 for Sunday, and day n becomes bit n of the
        // trigger: 3 gives TASK_WEDNESDAY, 1 << 3 = 8.
        TScanSchedule schedule;
        const char* parameters;
        WORD type, hour, minute, days;  // days: the weekly trigger's day bits
    };
    // The directory has a blank, so the report's path has to be one quoted argument. For the first
    // row the whole expected text is /scan /report "C:\Program Files\Tarn wick\ScheduledScan.txt".
    const std::string report = std::string("\"") + kDir + "ScheduledScan.txt\"";
    const Case cases[] = {
        {"daily smart", TScanSchedule{TScanSchedule::Daily, 12, 0, 1, false, false}, "/scan /report ",
         TASK_TIME_TRIGGER_DAILY, 12, 0, 0},
        {"daily complete, repaired", TScanSchedule{TScanSchedule::Daily, 0, 5, 1, true, true}, "/scan /full /repair /report ",
         TASK_TIME_TRIGGER_DAILY, 0, 5, 0},
        {"weekly on Sunday", TScanSchedule{TScanSchedule::Weekly, 23, 59, 0, false, true}, "/scan /repair /report ",
         TASK_TIME_TRIGGER_WEEKLY, 23, 59, TASK_SUNDAY},
        {"weekly on Wednesday", TScanSchedule{TScanSchedule::Weekly, 8, 30, 3, true, false}, "/scan /full /report ",
         TASK_TIME_TRIGGER_WEEKLY, 8, 30, TASK_WEDNESDAY},
        {"weekly on Saturday", TScanSchedule{TScanSchedule::Weekly, 6, 0, 6, false, false}, "/scan /report ",
         TASK_TIME_TRIGGER_WEEKLY, 6, 0, TASK_SATURDAY},
    };
    for (const Case& c : cases) {
        // Each row changes the task the one before left: one task, one
        // trigger, whatever was there.
        const auto why = tw::SaveScheduledScan(c.schedule, kExe, kDir);
        ASSERT_FALSE(why) << c.name << ": " << *why;
        const Stored s = Read();
        ASSERT_TRUE(s.found) << c.name << ": " << std::hex << s.activate;
        EXPECT_EQ(s.application, kExe) << c.name;
        EXPECT_EQ(s.parameters, c.parameters + report) << c.name;
        EXPECT_EQ(s.directory, kDir) << c.name;
        ASSERT_EQ(s.triggers, 1) << c.name;
        EXPECT_EQ(s.trigger.TriggerType, c.type) << c.name;
        EXPECT_EQ(s.trigger.wStartHour, c.hour) << c.name;
        EXPECT_EQ(s.trigger.wStartMinute, c.minute) << c.name;
        // Type is a union: only the member that belongs to TriggerType has a meaning, so the daily
        // and the weekly fields are not read for the same row.
        if (c.type == TASK_TIME_TRIGGER_DAILY) {
            EXPECT_EQ(s.trigger.Type.Daily.DaysInterval, 1) << c.name;
        } else {
            EXPECT_EQ(s.trigger.Type.Weekly.WeeksInterval, 1) << c.name;
            EXPECT_EQ(s.trigger.Type.Weekly.rgfDaysOfTheWeek, c.days) << c.name;
        }

        const TScheduledScanTask back = tw::ReadScheduledScan();
        ASSERT_EQ(back.status, TScheduledScanTask::Present) << c.name << ": " << back.error;
        EXPECT_EQ(back.schedule, c.schedule) << c.name << ": " << tw::ScheduleSummary(back.schedule);
        EXPECT_EQ(back.application, kExe) << c.name;
    }
}

TEST_F(ScheduledScanTask, OffDeletesTheTask) {
    ASSERT_FALSE(tw::SaveScheduledScan(TScanSchedule{TScanSchedule::Weekly, 7, 15, 2, false, false}, kExe, kDir));
    ASSERT_TRUE(Read().found);
    // A default TScanSchedule means off: saving it deletes the task instead of writing one, and
    // doing so again with no task there is still a success.
    const std::optional<std::string> off = tw::SaveScheduledScan(TScanSchedule(), kExe, kDir);
    EXPECT_FALSE(off) << *off;
    const Stored s = Read();
    EXPECT_FALSE(s.found);
    EXPECT_EQ(s.activate, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(tw::ReadScheduledScan().status, TScheduledScanTask::Absent);
    EXPECT_FALSE(tw::DeleteScheduledScan()) << "no task is no failure";
    EXPECT_FALSE(tw::SaveScheduledScan(TScanSchedule(), kExe, kDir)) << "off twice";
}

TEST_F(ScheduledScanTask, NoTaskReadsAsAbsent) {
    const TScheduledScanTask t = tw::ReadScheduledScan();
    EXPECT_EQ(t.status, TScheduledScanTask::Absent) << t.error;
    EXPECT_EQ(t.schedule, TScanSchedule());
}

TEST_F(ScheduledScanTask, ATaskOfAnotherMakingIsToldApartAndReplaced) {
    struct Case { const char* name; const wchar_t* parameters; TASK_TRIGGER_TYPE type; };
    const Case cases[] = {
        {"other switches", L"/update", TASK_TIME_TRIGGER_WEEKLY},
        {"a scan every other day", L"/scan /report x.txt", TASK_TIME_TRIGGER_DAILY},
        {"a scan once", L"/scan /report x.txt", TASK_TIME_TRIGGER_ONCE},
    };
    for (const Case& c : cases) {
        // The row before left the program's own task under this name. It goes first, so that
        // PlantTask makes its task where none stands.
        tw::DeleteScheduledScan();
        PlantTask(c.parameters, c.type);
        const TScheduledScanTask t = tw::ReadScheduledScan();
        EXPECT_EQ(t.status, TScheduledScanTask::Foreign) << c.name;
        EXPECT_EQ(t.application, "C:\\other.exe") << c.name;
        const TScanSchedule mine = TScanSchedule{TScanSchedule::Daily, 10, 20, 1, false, false};
        ASSERT_FALSE(tw::SaveScheduledScan(mine, kExe, kDir)) << c.name;
        const TScheduledScanTask replaced = tw::ReadScheduledScan();
        EXPECT_EQ(replaced.status, TScheduledScanTask::Present) << c.name;
        EXPECT_EQ(replaced.schedule, mine) << c.name;
        EXPECT_EQ(replaced.application, kExe) << c.name;
    }
}

TEST_F(ScheduledScanTask, APathWithAQuoteIsRefusedAndLeavesTheTask) {
    const TScanSchedule before = TScanSchedule{TScanSchedule::Daily, 4, 0, 1, false, false};
    ASSERT_FALSE(tw::SaveScheduledScan(before, kExe, kDir));
    const TScanSchedule after = TScanSchedule{TScanSchedule::Daily, 5, 0, 1, false, false};
    // Both paths have a quotation mark here, which would end the quoted report path early. The
    // next call has one only in the program's path, beside a plain directory, so that path is
    // checked on its own.
    EXPECT_TRUE(tw::SaveScheduledScan(after, "C:\\a\"b\\Tarnwick.exe", "C:\\a\"b\\"));
    EXPECT_TRUE(tw::SaveScheduledScan(after, "C:\\a\"b.exe", kDir)) << "the program's own path";
    // The hour tells the two apart: 4 is the task from before, 5 would mean that a refused save
    // had written.
    EXPECT_EQ(tw::ReadScheduledScan().schedule, before);
}

}  // namespace
