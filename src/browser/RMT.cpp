#include "browser/RMT.h"

#include "win/Messages.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"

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

bool TRegMonitorThread::Open() {
    if (!FFolder.empty()) {
        bool lost = false;
        const std::string folder = AnsiOfPath(FFolder, lost);
        if (lost) return false;
        FFolderChange.reset(FindFirstChangeNotificationA(
            folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE));
        return FFolderChange.valid();
    }
    if (FReg.Open(FRootKey, FKey.c_str(), KEY_READ)) return true;
    const size_t cut = FKey.rfind('\\');
    if (!FWatchParentWhileMissing || cut == std::string::npos) return false;
    watchingParent_ = FReg.Open(FRootKey, FKey.substr(0, cut).c_str(), KEY_READ);
    return watchingParent_;
}

bool TRegMonitorThread::Register() {
    // The folder's watch is armed from FindFirstChangeNotification on and
    // armed again after each change by FindNextChangeNotification.
    if (FFolderChange.valid()) return true;
    const NotifyChange notify = NotifyChangeFunction();
    if (watchingParent_)
        return notify && notify(FReg.get(), FALSE, REG_NOTIFY_CHANGE_NAME, FEvent.get(), TRUE) == ERROR_SUCCESS;
    return notify && notify(FReg.get(), TRUE, FFilter, FEvent.get(), TRUE) == ERROR_SUCCESS;
}

bool TRegMonitorThread::KeyAppeared() {
    RegKey key;
    if (!key.Open(FRootKey, FKey.c_str(), KEY_READ)) return false;
    FReg = std::move(key);
    watchingParent_ = false;
    return true;
}

void TRegMonitorThread::Report() {
    if (FFolderChange.valid()) {
        SendMessageA(FWnd, WM_FOLDERCHANGE, 0, reinterpret_cast<LPARAM>(FFolder.c_str()));
        return;
    }
    FChangeData.Key = FKey;
    FChangeData.RootKey = FRootKey;
    SendMessageA(FWnd, WM_REGMONITORCHANGE, reinterpret_cast<WPARAM>(FRootKey),
                 reinterpret_cast<LPARAM>(FKey.c_str()));
}

void TRegMonitorThread::Execute() {
    // A key or folder that cannot be opened ends the monitor at once
    // ("Unable to open registry key" and the path); nobody is told.
    if (!Open()) return;
    FEvent = KernelEvent::Create(true);
    if (FEvent.valid()) {
        if (FFilter == 0) FFilter = kAllChanges;
        bool registered = Register();
        while (registered) {
            const HANDLE work = FFolderChange.valid() ? FFolderChange.get() : FEvent.get();
            const TWorker::WakeReason reason = worker_.WaitForWork(work);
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
            if (FFolderChange.valid()) {
                registered = FindNextChangeNotification(FFolderChange.get()) != FALSE;
            } else {
                FEvent.Reset();
                // Another subkey of the parent came or went: nothing to
                // report until it is the watched key.
                const bool appeared = watchingParent_ && KeyAppeared();
                registered = Register();
                if (watchingParent_ && !appeared) continue;
            }
            // Sent, not posted: the window handles one report at a time,
            // while this thread waits. A window that is gone makes the send
            // fail; the monitor goes on.
            Report();
        }
    }
    FEvent = KernelEvent();
    FFolderChange.reset();
    FReg.close();
}

}  // namespace tw
