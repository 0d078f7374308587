#include "win/Thread.h"

#include <process.h>

#include <memory>

namespace tw {

namespace {
struct Launch {
    TWorker* worker;
    std::function<void()> body;
};

// The thread's handle, or null. Windows 98 makes no thread without a
// place for its id.
HANDLE NewThread(unsigned(__stdcall* proc)(void*), void* param, unsigned flags) {
    unsigned id = 0;
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, param, flags, &id));
}
}  // namespace

bool TWorker::Start(std::function<void()> body) {
    if (thread_.valid() || !wake_.valid()) return false;
    auto launch = std::make_unique<Launch>(Launch{this, std::move(body)});
    // Suspended until the handle is ours, so Started() is true before the
    // body can run.
    const HANDLE h = NewThread(&TWorker::ThreadProc, launch.get(), CREATE_SUSPENDED);
    if (!h) return false;
    launch.release();
    thread_.reset(h);
    ResumeThread(thread_.get());
    return true;
}

unsigned __stdcall TWorker::ThreadProc(void* param) {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(param));
    try {
        launch->body();
    } catch (...) {
        // No exception crosses the thread procedure; the body simply ends.
    }
    launch->worker->ended_.store(true);
    // Destroying the body may free the worker itself: touch neither after.
    launch.reset();
    return 0;
}

TWorker::WakeReason TWorker::WaitForWork(HANDLE work) const {
    const HANDLE handles[2] = {work, wake_.get()};
    switch (WaitForMultipleObjects(2, handles, FALSE, INFINITE)) {
        case WAIT_OBJECT_0: return WakeReason::Work;
        case WAIT_OBJECT_0 + 1: return WakeReason::Woken;
        default: return WakeReason::Failed;
    }
}

bool TWorker::WaitForEnd(DWORD timeoutMs) const {
    if (!thread_.valid()) return true;
    const DWORD start = GetTickCount();
    HANDLE thread = thread_.get();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        switch (MsgWaitForMultipleObjects(1, &thread, FALSE, timeoutMs - elapsed, QS_SENDMESSAGE)) {
            case WAIT_OBJECT_0: return true;
            case WAIT_OBJECT_0 + 1: {
                // Looking at the queue handles the messages sent to us;
                // posted ones stay for the message loop.
                MSG msg;
                PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
                break;
            }
            case WAIT_TIMEOUT: return false;
            default: return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        }
    }
}

bool TSharedJob::Start(TSharedJob* job) {
    // Nobody waits for the thread: its handle is let go at once.
    const UniqueHandle thread(NewThread(&TSharedJob::ThreadProc, job, 0));
    if (!thread) delete job;
    return thread.valid();
}

void TSharedJob::Release() {
    if (owners_.fetch_sub(1) == 1) delete this;
}

unsigned __stdcall TSharedJob::ThreadProc(void* param) {
    TSharedJob* job = static_cast<TSharedJob*>(param);
    try {
        job->Run();
    } catch (...) {
        // No exception crosses the thread procedure; the body simply ends.
    }
    job->Release();
    return 0;
}

}  // namespace tw
