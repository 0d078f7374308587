#include "browser/RMT.h"

#include "win/Messages.h"
#include "sys/OptionalEntry.h"

namespace tw {

namespace {

// Change notification is an NT service: where advapi32 lacks it (Windows
// 98), the monitor ends as it does for a key it cannot open.
using NotifyChange = LONG(WINAPI*)(HKEY, BOOL, DWORD, HANDLE, BOOL);

NotifyChange NotifyChangeFunction() {
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (!advapi) return nullptr;
    return SystemEntry<NotifyChange>(advapi, "RegNotifyChangeKeyValue");
}

constexpr DWORD kAllChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES |
                              REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;

}  // namespace

std::shared_ptr<TRegMonitorThread> TRegMonitorThread::Create() {
    std::shared_ptr<TRegMonitorThread> monitor(new TRegMonitorThread());
    monitor->self_ = monitor;
    return monitor;
}

TRegMonitorThread::~TRegMonitorThread() = default;

void TRegMonitorThread::PauseMonitor() {
    pauseCount_.fetch_add(1);
    worker_.Wake();
}

void TRegMonitorThread::ResumeMonitor() {
    long count = pauseCount_.load();
    do {
        if (count <= 0) return;  // running: the count never goes below 0
    } while (!pauseCount_.compare_exchange_weak(count, count - 1));
    if (count != 1) return;  // still paused
    if (worker_.Started() || worker_.StopRequested()) {
        worker_.Wake();
        return;
    }
    // The first resume starts the thread, which keeps its monitor alive
    // until it ends.
    std::shared_ptr<TRegMonitorThread> self = self_.lock();
    if (self) worker_.Start([self] { self->Execute(); });
}

void TRegMonitorThread::StopMonitor() { worker_.RequestStop(); }

bool TRegMonitorThread::Register() {
    const NotifyChange notify = NotifyChangeFunction();
    return notify && notify(FReg.get(), TRUE, FFilter, FEvent.get(), TRUE) == ERROR_SUCCESS;
}

void TRegMonitorThread::Execute() {
    // A key that cannot be opened ends the monitor at once ("Unable to open
    // registry key" and the path); nobody is told.
    if (!FReg.Open(FRootKey, FKey.c_str(), KEY_READ)) return;
    FEvent = KernelEvent::Create(true);
    if (FEvent.valid()) {
        if (FFilter == 0) FFilter = kAllChanges;
        bool registered = Register();
        while (registered) {
            const TWorker::WakeReason reason = worker_.WaitForWork(FEvent.get());
            if (reason == TWorker::WakeReason::Failed || worker_.StopRequested()) break;
            if (reason == TWorker::WakeReason::Woken) continue;  // a pause or resume, no change
            // Paused: hold the report back until the count is 0 again.
            while (pauseCount_.load() > 0 && !worker_.StopRequested()) worker_.WaitForWake();
            if (worker_.StopRequested()) break;
            // Registered again before the report, not after it: a change
            // made while the window handles the report, or before this
            // thread got to register again, is reported next instead of
            // being lost. The window's own writes, made while it pauses the
            // monitors, come back as one more report, which finds nothing
            // to correct.
            FEvent.Reset();
            registered = Register();
            FChangeData.Key = FKey;
            FChangeData.RootKey = FRootKey;
            // Sent, not posted: the window handles one report at a time,
            // while this thread waits. A window that is gone makes the send
            // fail; the monitor goes on.
            SendMessageA(FWnd, WM_REGMONITORCHANGE, reinterpret_cast<WPARAM>(FRootKey),
                         reinterpret_cast<LPARAM>(FKey.c_str()));
        }
    }
    FEvent = KernelEvent();
    FReg.close();
}

}  // namespace tw
