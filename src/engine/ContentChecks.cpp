#include "engine/ContentChecks.h"

namespace tw {

namespace {

class Locked {
public:
    explicit Locked(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~Locked() { LeaveCriticalSection(&lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION& lock_;
};

}  // namespace

TContentChecks::TContentChecks(Check check, Released released, std::function<void()> letOthersRun,
                               std::function<bool()> stopped)
    : check_(std::move(check)),
      released_(std::move(released)),
      letOthersRun_(std::move(letOthersRun)),
      stopped_(std::move(stopped)) {
    InitializeCriticalSection(&lock_);
    if (!work_.valid() || !done_.valid()) return;  // the checks run on the scan's thread
    for (TWorker& worker : workers_)
        if (worker.Start([this, &worker] { Work(worker); })) ++started_;
}

TContentChecks::~TContentChecks() {
    for (int i = 0; i < started_; ++i) workers_[i].RequestStop();
    // Each finishes the file it is reading; none takes another.
    for (int i = 0; i < started_; ++i) workers_[i].WaitForEnd(INFINITE);
    DeleteCriticalSection(&lock_);
}

void TContentChecks::Work(TWorker& worker) {
    for (;;) {
        Job* job = nullptr;
        {
            const Locked locked(lock_);
            if (worker.StopRequested()) return;
            if (nextToTake_ < jobs_.size()) {
                job = &jobs_[nextToTake_++];
                job->state = State::Taken;
            }
            if (nextToTake_ == jobs_.size()) work_.Reset();
        }
        if (!job) {
            if (worker.WaitForWork(work_.get()) == TWorker::WakeReason::Failed) return;
            continue;
        }
        std::optional<TFinding> result;
        try {
            result = check_(job->path, job->name);
        } catch (...) {
            // No exception crosses the thread; a check that fails so (no
            // memory for its finding) finds nothing, and is done.
        }
        {
            const Locked locked(lock_);
            job->result = std::move(result);
            job->state = State::Done;
        }
        done_.Set();
    }
}

void TContentChecks::Add(std::string path, Name name) {
    if (started_ == 0) {
        released_(check_(path, name));
        return;
    }
    Release();
    while (jobs_.size() >= kQueued) {
        if (stopped_()) return;
        WaitForOne();
        Release();
    }
    const Locked locked(lock_);
    jobs_.push_back(Job{std::move(path), name, State::Waiting, std::nullopt});
    work_.Set();
}

void TContentChecks::Release() {
    // Only this thread adds and removes jobs: an empty queue is seen
    // without the lock, as it is for most files of a disk.
    while (!jobs_.empty()) {
        std::optional<TFinding> result;
        {
            const Locked locked(lock_);
            if (jobs_.empty() || jobs_.front().state != State::Done) return;
            result = std::move(jobs_.front().result);
            jobs_.pop_front();
            --nextToTake_;
        }
        released_(std::move(result));
    }
}

void TContentChecks::Finish() {
    for (;;) {
        Release();
        if (jobs_.empty() || stopped_()) return;
        WaitForOne();
    }
}

void TContentChecks::WaitForOne() {
    // Short, so the window is looked at as often as the walk looks at it.
    WaitForSingleObject(done_.get(), 10);
    letOthersRun_();
}

}  // namespace tw
