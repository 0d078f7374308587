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
            if (nextToTake_ < jobs_.size()) job = &jobs_[nextToTake_++];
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
        // The job stays where it is until the scan's thread sees it done.
        job->result = std::move(result);
        job->done.store(true);
        if (waiting_.load()) done_.Set();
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
    {
        const Locked locked(lock_);
        jobs_.emplace_back(std::move(path), name);
    }
    if (unhanded_++ == 0) unhandedSince_ = GetTickCount();
    if (unhanded_ >= kBatch) HandOn();
}

void TContentChecks::HandOn() {
    if (unhanded_ == 0) return;
    unhanded_ = 0;
    // Under the lock, so a worker that has just taken the last check and
    // resets the event cannot undo this.
    const Locked locked(lock_);
    if (nextToTake_ < jobs_.size()) work_.Set();
}

void TContentChecks::Release() {
    // Only this thread adds and removes jobs: an empty queue is seen
    // without the lock, as it is for most files of a disk.
    if (jobs_.empty()) return;
    // Where known names are few, a batch not yet full is not held back for
    // long: a finding still shows soon after its file.
    if (unhanded_ && GetTickCount() - unhandedSince_ >= kHoldMs) HandOn();
    while (!jobs_.empty() && jobs_.front().done.load()) {
        std::optional<TFinding> result = std::move(jobs_.front().result);
        {
            const Locked locked(lock_);
            jobs_.pop_front();
            --nextToTake_;
        }
        released_(std::move(result));
    }
}

void TContentChecks::Finish() {
    HandOn();
    for (;;) {
        Release();
        if (jobs_.empty() || stopped_()) return;
        WaitForOne();
    }
}

void TContentChecks::WaitForOne() {
    HandOn();
    waiting_.store(true);
    // Short, so the window is looked at as often as the walk looks at it;
    // a check done just before the flag was set is seen at the next look.
    if (!jobs_.front().done.load()) WaitForSingleObject(done_.get(), 10);
    waiting_.store(false);
    letOthersRun_();
}

}  // namespace tw
