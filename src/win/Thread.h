#pragma once
// Threads and events: the one threading seam of the program. Every thread
// starts here: the registry monitors' workers, the scan's file reads
// (engine/ContentChecks.h, workers that report through a queue of their
// own rather than by message), the quarantine list's reads of the held
// files (quarantine/Quarantine.cpp, whose results are read once the
// workers have ended) and the live update's shared jobs.
//
// Who runs when, for the whole program: the note at the top of
// app/MainForm.cpp. The workers here are the registry monitors (and the
// hosts folder's, a registry monitor given a folder). A
// worker's body waits on its work (a change notification) together with
// its wake event; the UI thread never waits for a worker except, at the
// very end, for a bounded time. (The quarantine list's reads end of
// themselves, and are waited for with messages let through.) A shared job (the live update's download
// and its name lookups) runs on a thread of its own that nobody waits for
// unless it chooses to; it and its starter each hold a reference, and the
// last to let go frees it.
//
// What crosses threads:
//   - a worker's stop request, and whatever flags its owner keeps beside
//     it (a pause count), are std::atomic and are followed by Wake(), so a
//     waiting body re-reads them at once;
//   - the body reports by SendMessage to a window of the UI thread and
//     waits there until the message has been handled. The UI thread handles
//     it whenever it looks at its queue, also inside a modal loop, a message
//     box or a scan's pumping point;
//   - nothing else: the body keeps its own copies of what it reads.
//
// Why the end never hangs: RequestStop only signals. A body blocked in its
// SendMessage is released when the UI thread next looks at its queue (the
// window handles or, once destroyed, drops the message), and WaitForEnd
// keeps handling messages sent to the waiting thread while it waits, and
// gives up after its time-out.
//
// The product runs on Windows 98 and NT 4.0 with the Win32 thread model:
// no std::thread, std::mutex or std::condition_variable here.

#include "sys/Handle.h"

#include <windows.h>

#include <atomic>
#include <functional>

namespace tw {

// A kernel event.
class KernelEvent {
public:
    // An empty owner when the system cannot make one.
    static KernelEvent Create(bool manualReset, bool initiallySet = false) {
        return KernelEvent(CreateEventA(nullptr, manualReset, initiallySet, nullptr));
    }
    KernelEvent() = default;
    HANDLE get() const { return handle_.get(); }
    bool valid() const { return handle_.valid(); }
    void Set() const { SetEvent(handle_.get()); }
    void Reset() const { ResetEvent(handle_.get()); }

private:
    explicit KernelEvent(HANDLE h) : handle_(h) {}
    UniqueHandle handle_;
};

// A thread running one body that waits for its work and for a wake-up
// together. The owner keeps the worker alive at least until the body has
// ended (a body that owns its worker, as the registry monitor does, keeps
// it alive by holding a reference of its own).
class TWorker {
public:
    TWorker() : wake_(KernelEvent::Create(false)) {}
    ~TWorker() = default;
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;

    // Runs body on a new thread. The body is destroyed on that thread once
    // it has returned, after Ended() reads true. False when the thread
    // could not be made; the body has then been destroyed already.
    bool Start(std::function<void()> body);

    // Asks the body to end and wakes it; never waits.
    void RequestStop() {
        stop_.store(true);
        Wake();
    }
    bool StopRequested() const { return stop_.load(); }
    // Wakes a waiting body so it reads its owner's flags again.
    void Wake() const { wake_.Set(); }

    enum class WakeReason { Work, Woken, Failed };
    // Waits without time-out until work is signalled or the worker is
    // woken. Failed when the wait itself failed.
    WakeReason WaitForWork(HANDLE work) const;
    // Waits until the worker is woken.
    void WaitForWake() const { WaitForSingleObject(wake_.get(), INFINITE); }

    bool Started() const { return thread_.valid(); }
    bool Ended() const { return ended_.load(); }
    // Waits at most timeoutMs for the body to end, handling meanwhile the
    // messages other threads send to this one (a body blocked in its
    // SendMessage to us would otherwise wait for our wait). True when the
    // body has ended or never started.
    bool WaitForEnd(DWORD timeoutMs) const;

private:
    static unsigned __stdcall ThreadProc(void* param);
    KernelEvent wake_;
    UniqueHandle thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
};

// Work run on a thread of its own and shared with whoever started it: the
// thread and the starter each hold one of its two references, and
// whichever lets go last frees it, so either may leave first (a cancelled
// download, a name lookup given up). What the two sides share besides is
// the job's own fields, std::atomic or written before an event is set.
class TSharedJob {
public:
    TSharedJob(const TSharedJob&) = delete;
    TSharedJob& operator=(const TSharedJob&) = delete;

    // Runs job->Run() on a new thread, which lets go of its reference
    // after it. False when no thread could be made; the job is then freed.
    static bool Start(TSharedJob* job);
    // The starter lets go of its reference.
    void Release();

protected:
    TSharedJob() = default;
    virtual ~TSharedJob() = default;

private:
    // No exception leaves it: one that does ends the body there.
    virtual void Run() = 0;
    static unsigned __stdcall ThreadProc(void* param);
    std::atomic<long> owners_{2};
};

}  // namespace tw
