#pragma once
// The scheduled scan as the system's task scheduler keeps it: one task,
// kScheduledTaskName, which runs the program's own switches (ScanSchedule.h).
// The scheduler is reached through its COM object alone (mstask.dll, on
// Windows 98 and NT 4.0 with the browser's desktop update and every later
// system), created at each call: a system without it is told apart from a
// failure, and the task as the scheduler holds it is the only record.

#include "schedule/ScanSchedule.h"

#include <optional>
#include <string>

namespace tw {

struct TScheduledScanTask {
    enum Status {
        NoScheduler,  // the scheduler's object cannot be created
        NotRunning,   // it can, but the scheduler's service is stopped
        Absent,       // no task of the program's
        Present,      // a task the program can read: schedule holds it
        Foreign,      // a task by the program's name it did not make so
        Unreadable    // the task is there but could not be read
    } status = Absent;
    TScanSchedule schedule;
    std::string application, parameters;  // Present, Foreign: as stored
    std::string error;                    // NoScheduler, NotRunning, Unreadable: why
};

// The task as the scheduler holds it now.
TScheduledScanTask ReadScheduledScan();

// Makes the task run exePath with the schedule's switches (or deletes it
// for a schedule that is Off); nothing when done, otherwise why not. A
// failure leaves the task as it was. exePath and programDir are the
// program's paths (programDir with its trailing backslash).
std::optional<std::string> SaveScheduledScan(const TScanSchedule& schedule, const std::string& exePath,
                                             const std::string& programDir);

// Removes the task; nothing when done or when there was none.
std::optional<std::string> DeleteScheduledScan();

}  // namespace tw
