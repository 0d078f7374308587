#pragma once
// A registry monitor: a worker thread that watches one key and its subkeys
// and, after each change, sends WM_REGMONITORCHANGE to a window and waits
// until the window has handled it. Given a folder instead, it watches the
// folder's file names and last writes the same way and sends
// WM_FOLDERCHANGE.
//
// Who runs when (see also win/Thread.h). The creator's thread (the UI
// thread) sets the fields, then calls ResumeMonitor once, which starts the
// thread. From then on the UI thread only calls PauseMonitor, ResumeMonitor
// and StopMonitor, which change the pause count or the end request
// (atomics) and wake the thread; none of them waits, so the handler of this
// very monitor's message may call them. The thread owns FReg, FEvent and
// FChangeData alone.
//
// Lifetime: the thread holds a reference to its monitor and drops it when
// it ends, releasing the key and the event then. The creator's reference
// keeps only the pause count, the end request and the wake event alive, so
// calling the three operations on a monitor that has ended touches nothing
// that is gone and does nothing.

#include "win/RegKey.h"
#include "win/Thread.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

namespace tw {

struct TChangeData {
    std::string Key;
    HKEY RootKey = nullptr;
};

class TRegMonitorThread {
public:
    // Created suspended with a pause count of 1; the first ResumeMonitor
    // starts the thread.
    static std::shared_ptr<TRegMonitorThread> Create();
    ~TRegMonitorThread();

    // Set by the creator before the first ResumeMonitor.
    HWND FWnd = nullptr;
    std::string FKey;
    HKEY FRootKey = HKEY_CURRENT_USER;
    DWORD FFilter = 0;  // 0: all four kinds of change
    // A key that does not exist is watched from its parent (its subkeys'
    // names alone) until it is made, and reported then; without this the
    // monitor ends.
    bool FWatchParentWhileMissing = false;
    // Not empty: the folder watched instead of the key.
    std::string FFolder;

    void PauseMonitor();
    void ResumeMonitor();
    void StopMonitor();

    // For the end of the program and for tests.
    bool Ended() const { return worker_.Ended(); }
    bool WaitForEnd(DWORD timeoutMs) const { return worker_.WaitForEnd(timeoutMs); }
    long PauseCount() const { return pauseCount_.load(); }

private:
    TRegMonitorThread() = default;
    void Execute();
    bool Open();
    bool Register();
    // Watching the parent: whether the key has been made, and if so the
    // watch moved onto it.
    bool KeyAppeared();
    void Report();

    // Owned by the thread while it runs, released when it ends.
    RegKey FReg;
    KernelEvent FEvent;
    UniqueChangeNotification FFolderChange;
    bool watchingParent_ = false;
    TChangeData FChangeData;

    std::atomic<long> pauseCount_{1};
    TWorker worker_;
    std::weak_ptr<TRegMonitorThread> self_;
};

using RegMonitorRef = std::shared_ptr<TRegMonitorThread>;

}  // namespace tw
