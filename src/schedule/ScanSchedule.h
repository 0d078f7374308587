#pragma once
// A scan the system's task scheduler starts on its own: when it runs, what
// kind of scan, whether it repairs, and the command line the task gives
// the program. Portable; the scheduler itself is in ScheduledScanTask.h.

#include <optional>
#include <string>

namespace tw {

struct TScanSchedule {
    enum Repeat { Off, Daily, Weekly } repeat = Off;
    int hour = 12, minute = 0;  // local time, 0-23 and 0-59
    int day = 1;                // Weekly: 0 Sunday ... 6 Saturday
    bool complete = false;      // the complete check, not the smart one
    bool repair = false;        // repair what the scan finds

    bool operator==(const TScanSchedule& o) const;
    bool operator!=(const TScanSchedule& o) const { return !(*this == o); }
};

// The one task the program keeps in the scheduler.
extern const char kScheduledTaskName[];
// The report of the latest scheduled scan, in the program's folder.
extern const char kScheduledReportName[];

// "Sunday" ... "Saturday"; day 0 to 6.
const char* DayName(int day);

// An hour or a minute as the schedule shows it: two digits.
std::string ClockPart(int n);

// What the Settings page shows: "Off", "Daily at 12:00, smart check",
// "Weekly on Monday at 08:30, complete check and repair".
std::string ScheduleSummary(const TScanSchedule& schedule);

// The switches the task runs the program with: /scan, /full for the
// complete check, /repair when asked, and /report with the report's path
// in the program's folder (with its trailing backslash), quoted. Nothing
// when the path cannot be quoted (it holds a double quote).
std::optional<std::string> ScheduledScanParameters(const TScanSchedule& schedule, const std::string& programDir);

// The kind of scan and the repair a task's parameters ask for, as the
// program will read them; false (and schedule untouched) for parameters
// that are not a scan with a report, which this program did not write.
bool ReadScheduledParameters(const std::string& parameters, TScanSchedule& schedule);

}  // namespace tw
