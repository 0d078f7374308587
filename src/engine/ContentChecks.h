#pragma once
// The reads of the file phase behind its walk: a file whose name is known
// is read and checked (opened, its checksum taken, its maker read) on one
// of two worker threads while the walk goes on listing folders, and the
// findings come back to the scan's thread in the order the walk met the
// files.
//
// Who runs when: the scan's thread adds each file and takes the finished
// checks from the front, in order (Add, Release, Finish); only it ever
// sees a result, calls the host or touches the findings. The workers (win/
// Thread.h) run the check alone: it reads the file and the read-only
// database, and asks nothing of the window nor of the exclusions. What the
// two sides share is the queue below, whose shape is under one critical
// section, each check's done flag, and two events: work waiting and a
// check done. The walk asks for nothing per file: it hands checks on in
// batches (kBatch, or once the oldest has waited kHoldMs), reads the
// oldest one's done flag without the lock, and the workers set the done
// event only while the walk waits for it. Under Wine each event set and
// each contended lock is a trip through the system that holds up the walk.
// At most kQueued checks wait or run; a walk that gets that far ahead
// waits for the oldest, letting others run meanwhile. The destructor asks
// the workers to end and waits for each to finish the file it is reading;
// the checks not yet taken are dropped.

#include "engine/Finding.h"
#include "refdb/Lookup.h"
#include "win/Thread.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace tw {

class TContentChecks {
public:
    // A file's check, as the scan would run it itself, of a file whose name
    // the database knows (as name); run on a worker.
    using Name = SignatureLookup::TNameMatch;
    using Check = std::function<std::optional<TFinding>(const std::string& path, Name name)>;
    // A finished check, on the scan's thread, in the order added.
    using Released = std::function<void(std::optional<TFinding>)>;

    // The scan's own pumping point and its stop, asked while it waits.
    TContentChecks(Check check, Released released, std::function<void()> letOthersRun,
                   std::function<bool()> stopped);
    ~TContentChecks();
    TContentChecks(const TContentChecks&) = delete;
    TContentChecks& operator=(const TContentChecks&) = delete;

    // Queues the file's check; with the queue full, first waits for the
    // oldest (until stopped). Without workers the check runs here.
    void Add(std::string path, Name name);
    // Hands on the finished checks at the front.
    void Release();
    // Waits for every check added and hands each on; returns at once when
    // stopped, dropping what is left.
    void Finish();

    static constexpr size_t kQueued = 64;
    static constexpr size_t kBatch = 16;
    static constexpr DWORD kHoldMs = 20;
    static constexpr int kWorkers = 2;

private:
    struct Job {
        Job(std::string p, Name n) : path(std::move(p)), name(n) {}
        std::string path;
        Name name;
        std::optional<TFinding> result;  // the worker's until done is set
        std::atomic<bool> done{false};
    };
    void Work(TWorker& worker);
    // Wakes the workers for the checks added since the last time.
    void HandOn();
    // Waits for a check to be done, or a short while.
    void WaitForOne();

    Check check_;
    Released released_;
    std::function<void()> letOthersRun_;
    std::function<bool()> stopped_;
    CRITICAL_SECTION lock_;
    KernelEvent work_ = KernelEvent::Create(true);   // a job waits to be taken
    KernelEvent done_ = KernelEvent::Create(false);  // a job is done
    // Added at the back and released from the front by the scan's thread
    // alone, under lock_, as is nextToTake_. A deque keeps the workers'
    // references to their jobs while it grows.
    std::deque<Job> jobs_;
    size_t nextToTake_ = 0;  // index in jobs_ of the oldest job waiting
    // The scan's thread's own: checks added and not yet handed on, and
    // when the first of them was added.
    size_t unhanded_ = 0;
    DWORD unhandedSince_ = 0;
    std::atomic<bool> waiting_{false};  // the scan's thread waits for done_
    TWorker workers_[kWorkers];
    int started_ = 0;
};

}  // namespace tw
