#pragma once
// The Settings page's scheduled scan: the row that tells what the task
// scheduler holds, and its "Change..." button. Nothing of it is stored in
// Tarnwick.ini: the scheduler's task is the only record, read again each
// time the page is shown and after each change, so the page never shows a
// schedule the system does not keep.

#include "schedule/ScheduledScanTask.h"
#include "settings/SettingsPage.h"

#include <windows.h>

#include <string>

namespace tw {

class TScheduledScanOption {
public:
    // exePath: the program the task runs; programDir: its folder, with
    // the trailing backslash, where the report goes.
    void Setup(HWND owner, TSettingsPage& page, std::string exePath, std::string programDir);

    // Reads the task and shows what it holds (the page is shown).
    void Show();
    // Opens the dialog on the schedule in force and puts the choice in
    // the scheduler.
    void btnScheduleClick();
    // Puts the schedule in the scheduler (deletes the task for Off); a box
    // tells the user when it could not. The page then shows the task as
    // it now stands.
    void Apply(const TScanSchedule& schedule);

    const TScheduledScanTask& Task() const { return task_; }

private:
    HWND owner_ = nullptr;
    TSettingsPage* page_ = nullptr;
    std::string exePath_, programDir_;
    TScheduledScanTask task_;
};

}  // namespace tw
