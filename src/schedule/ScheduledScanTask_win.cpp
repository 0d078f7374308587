#include "schedule/ScheduledScanTask.h"

#include "base/ErrorText.h"
#include "sys/TextForms.h"
#include "win/Com.h"

#include <windows.h>

#include <mstask.h>

namespace tw {

namespace {

// Windows 98 keeps no accounts for its tasks and says so when given one.
#ifndef SCHED_E_NO_SECURITY_SERVICES
#define SCHED_E_NO_SECURITY_SERVICES static_cast<HRESULT>(0x80041312L)
#endif
// The scheduler is there but its service is stopped (or not yet started).
#ifndef SCHED_E_SERVICE_NOT_RUNNING
#define SCHED_E_SERVICE_NOT_RUNNING static_cast<HRESULT>(0x80041315L)
#endif

std::wstring WideOfProgramText(const std::string& text) {
    return PathsAreUtf8() ? WideOfUtf8(text) : WideOfAnsi(text);
}

// A string the scheduler hands out, as the program's text; freed here.
std::string TakeSchedulerText(LPWSTR text) {
    if (!text) return {};
    bool lost = false;
    std::string out = PathsAreUtf8() ? PathOfWide(text) : AnsiOfWide(text, lost);
    CoTaskMemFree(text);
    return out;
}

// The scheduler's codes (SCHED_E_...) are in its own message table, not
// the system's: the number tells them apart.
std::string HresultText(HRESULT hr) {
    static const char digits[] = "0123456789ABCDEF";
    std::string code = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) code += digits[(static_cast<unsigned long>(hr) >> shift) & 0xF];
    const std::string text = SystemErrorText(static_cast<unsigned long>(hr));
    return text.compare(0, 13, "Unknown error") == 0 ? "error " + code : text + " (" + code + ")";
}

std::string Failed(const char* what, HRESULT hr) { return std::string(what) + ": " + HresultText(hr); }

bool IsNotFound(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// The scheduler's own service reads a task's file as soon as it changes,
// so a save or a delete right after another may fail for a moment (a
// delete did so under load in Wine's): tried again for up to a second.
template <typename Call>
HRESULT WhileBusy(const Call& call) {
    HRESULT hr = call();
    for (int tries = 1; tries < 20 && FAILED(hr) && !IsNotFound(hr); ++tries) {
        Sleep(50);
        hr = call();
    }
    return hr;
}

// The scheduler for the length of one call, in an apartment of the
// calling thread's.
class Scheduler {
public:
    Scheduler() {
        created_ = CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                    reinterpret_cast<void**>(scheduler_.put()));
    }
    HRESULT Created() const { return created_; }
    ITaskScheduler* operator->() const { return scheduler_.get(); }

    // The program's task; hr says why there is none.
    ComRef<ITask> Activate(HRESULT& hr) const {
        ComRef<ITask> task;
        hr = scheduler_->Activate(Name().c_str(), IID_ITask, reinterpret_cast<IUnknown**>(task.put()));
        if (FAILED(hr)) task.reset();
        return task;
    }
    static std::wstring Name() { return WideOfProgramText(kScheduledTaskName); }

private:
    ComApartment apartment_;
    ComRef<ITaskScheduler> scheduler_;
    HRESULT created_ = E_FAIL;
};

const char kNoScheduler[] = "the task scheduler's object could not be created";

// The one trigger of a task the program made: every day, or every week on
// one day, enabled.
bool ReadTrigger(const TASK_TRIGGER& t, TScanSchedule& s) {
    if (t.rgFlags & TASK_TRIGGER_FLAG_DISABLED) return false;
    if (t.wStartHour > 23 || t.wStartMinute > 59) return false;
    if (t.TriggerType == TASK_TIME_TRIGGER_DAILY && t.Type.Daily.DaysInterval == 1) {
        s.repeat = TScanSchedule::Daily;
    } else if (t.TriggerType == TASK_TIME_TRIGGER_WEEKLY && t.Type.Weekly.WeeksInterval == 1) {
        s.repeat = TScanSchedule::Weekly;
        s.day = -1;
        for (int day = 0; day < 7; ++day)
            if (t.Type.Weekly.rgfDaysOfTheWeek == (TASK_SUNDAY << day)) s.day = day;
        if (s.day < 0) return false;
    } else {
        return false;
    }
    s.hour = t.wStartHour;
    s.minute = t.wStartMinute;
    return true;
}

TASK_TRIGGER MakeTrigger(const TScanSchedule& s) {
    SYSTEMTIME today;
    GetLocalTime(&today);
    TASK_TRIGGER t = {};
    t.cbTriggerSize = sizeof t;
    t.wBeginYear = today.wYear;
    t.wBeginMonth = today.wMonth;
    t.wBeginDay = today.wDay;
    t.wStartHour = static_cast<WORD>(s.hour);
    t.wStartMinute = static_cast<WORD>(s.minute);
    if (s.repeat == TScanSchedule::Weekly) {
        t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
        t.Type.Weekly.WeeksInterval = 1;
        t.Type.Weekly.rgfDaysOfTheWeek = static_cast<WORD>(TASK_SUNDAY << s.day);
    } else {
        t.TriggerType = TASK_TIME_TRIGGER_DAILY;
        t.Type.Daily.DaysInterval = 1;
    }
    return t;
}

// The task runs as the user who set it, only while that user is logged
// on, so it needs no password.
HRESULT RunAsCurrentUser(ITask& task) {
    HRESULT hr = task.SetFlags(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);
    if (FAILED(hr)) return hr;
    char user[257] = "";
    DWORD size = sizeof user;
    if (!GetUserNameA(user, &size)) return HRESULT_FROM_WIN32(GetLastError());
    hr = task.SetAccountInformation(WideOfAnsi(user).c_str(), nullptr);
    // A system with no accounts for its tasks runs them for whoever is
    // logged on.
    if (hr == SCHED_E_NO_SECURITY_SERVICES || hr == E_NOTIMPL) return S_OK;
    return hr;
}

std::optional<std::string> WriteTask(ITask& task, const TScanSchedule& schedule, const std::string& exePath,
                                     const std::string& parameters, const std::string& programDir) {
    HRESULT hr = task.SetApplicationName(WideOfProgramText(exePath).c_str());
    if (FAILED(hr)) return Failed("The program could not be set", hr);
    hr = task.SetParameters(WideOfProgramText(parameters).c_str());
    if (FAILED(hr)) return Failed("The program's switches could not be set", hr);
    hr = task.SetWorkingDirectory(WideOfProgramText(programDir).c_str());
    if (FAILED(hr)) return Failed("The working folder could not be set", hr);
    hr = task.SetComment(L"The scan set on Tarnwick's Settings page.");
    if (FAILED(hr)) return Failed("The comment could not be set", hr);
    hr = RunAsCurrentUser(task);
    if (FAILED(hr)) return Failed("The account to run as could not be set", hr);

    WORD count = 0;
    hr = task.GetTriggerCount(&count);
    if (FAILED(hr)) return Failed("The task's times could not be read", hr);
    while (count > 0) {
        hr = task.DeleteTrigger(--count);
        if (FAILED(hr)) return Failed("An earlier time could not be removed", hr);
    }
    ComRef<ITaskTrigger> trigger;
    WORD index = 0;
    hr = task.CreateTrigger(&index, trigger.put());
    if (FAILED(hr)) return Failed("The time could not be added", hr);
    TASK_TRIGGER t = MakeTrigger(schedule);
    hr = trigger->SetTrigger(&t);
    if (FAILED(hr)) return Failed("The time could not be set", hr);

    const ComRef<IPersistFile> file = QueryAs<IPersistFile>(&task);
    if (!file) return std::string("The task cannot be saved: the scheduler offers no way to");
    hr = WhileBusy([&] { return file->Save(nullptr, TRUE); });
    if (FAILED(hr)) return Failed("The task could not be saved", hr);
    return std::nullopt;
}

}  // namespace

TScheduledScanTask ReadScheduledScan() {
    TScheduledScanTask result;
    const Scheduler scheduler;
    if (FAILED(scheduler.Created())) {
        result.status = scheduler.Created() == SCHED_E_SERVICE_NOT_RUNNING ? TScheduledScanTask::NotRunning
                                                                           : TScheduledScanTask::NoScheduler;
        result.error = Failed(kNoScheduler, scheduler.Created());
        return result;
    }
    HRESULT hr = S_OK;
    const ComRef<ITask> task = scheduler.Activate(hr);
    if (!task) {
        result.status = IsNotFound(hr) ? TScheduledScanTask::Absent : TScheduledScanTask::Unreadable;
        if (!IsNotFound(hr)) result.error = Failed("The task could not be opened", hr);
        return result;
    }
    LPWSTR text = nullptr;
    hr = task->GetApplicationName(&text);
    result.application = TakeSchedulerText(SUCCEEDED(hr) ? text : nullptr);
    text = nullptr;
    HRESULT hr2 = task->GetParameters(&text);
    result.parameters = TakeSchedulerText(SUCCEEDED(hr2) ? text : nullptr);
    if (FAILED(hr) || FAILED(hr2)) {
        result.status = TScheduledScanTask::Unreadable;
        result.error = Failed("The task's program could not be read", FAILED(hr) ? hr : hr2);
        return result;
    }

    result.status = TScheduledScanTask::Foreign;
    DWORD flags = 0;
    WORD count = 0;
    if (FAILED(task->GetFlags(&flags)) || (flags & TASK_FLAG_DISABLED)) return result;
    if (FAILED(task->GetTriggerCount(&count)) || count != 1) return result;
    ComRef<ITaskTrigger> trigger;
    if (FAILED(task->GetTrigger(0, trigger.put()))) return result;
    TASK_TRIGGER t = {};
    t.cbTriggerSize = sizeof t;
    if (FAILED(trigger->GetTrigger(&t))) return result;
    TScanSchedule schedule;
    if (!ReadTrigger(t, schedule) || !ReadScheduledParameters(result.parameters, schedule)) return result;
    result.schedule = schedule;
    result.status = TScheduledScanTask::Present;
    return result;
}

std::optional<std::string> SaveScheduledScan(const TScanSchedule& schedule, const std::string& exePath,
                                             const std::string& programDir) {
    if (schedule.repeat == TScanSchedule::Off) return DeleteScheduledScan();
    // The scheduler keeps the program's path apart from its switches, but
    // the report's path goes among them in quotes: neither may hold one.
    const auto parameters = ScheduledScanParameters(schedule, programDir);
    if (!parameters || exePath.find('"') != std::string::npos)
        return "The program's path holds a double quote, which a scheduled task cannot carry: " + exePath;
    const Scheduler scheduler;
    if (FAILED(scheduler.Created())) return Failed(kNoScheduler, scheduler.Created());
    HRESULT hr = S_OK;
    ComRef<ITask> task = scheduler.Activate(hr);
    if (!task && IsNotFound(hr))
        hr = scheduler->NewWorkItem(Scheduler::Name().c_str(), CLSID_CTask, IID_ITask,
                                    reinterpret_cast<IUnknown**>(task.put()));
    if (FAILED(hr) || !task) return Failed("The task could not be opened", FAILED(hr) ? hr : E_POINTER);
    return WriteTask(*task.get(), schedule, exePath, *parameters, programDir);
}

std::optional<std::string> DeleteScheduledScan() {
    const Scheduler scheduler;
    if (FAILED(scheduler.Created())) return Failed(kNoScheduler, scheduler.Created());
    const HRESULT hr = WhileBusy([&] { return scheduler->Delete(Scheduler::Name().c_str()); });
    if (SUCCEEDED(hr) || IsNotFound(hr)) return std::nullopt;
    return Failed("The task could not be deleted", hr);
}

}  // namespace tw
