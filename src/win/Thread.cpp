#include "win/Thread.h"

#include <process.h>

#include <memory>

namespace tw {

namespace {
struct Launch {
    TWorker* worker;
    std::function<void()> body;
};
}  // namespace

bool TWorker::Start(std::function<void()> body) {
    if (thread_.valid() || !wake_.valid()) return false;
    auto launch = std::make_unique<Launch>(Launch{this, std::move(body)});
    // Suspended until the handle is ours, so Started() is true before the
    // body can run.
    unsigned id = 0;
    const uintptr_t h = _beginthreadex(nullptr, 0, &TWorker::ThreadProc, launch.get(), CREATE_SUSPENDED, &id);
    if (!h) return false;
    launch.release();
    thread_.reset(reinterpret_cast<HANDLE>(h));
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

}  // namespace tw
