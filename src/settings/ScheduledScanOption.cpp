/*
 * Links the Settings page's schedule row to the system's task scheduler. Show reads the task into
 * task_ and derives the label and the button's state from it. A click reads it anew, runs the
 * dialog and, if accepted, hands the choice to Apply, which saves it, calls Show again and
 * compares the outcome with the request. Setup must come first, since the other methods use the
 * page pointer it stores.
 */
#include "settings/ScheduledScanOption.h"

#include "base/Text.h"
#include "settings/ScheduleForm.h"
#include "ui/Application.h"

#include <utility>

namespace tw {

void TScheduledScanOption::Setup(HWND owner, TSettingsPage& page, std::string exePath, std::string programDir) {
    owner_ = owner;
    page_ = &page;
    exePath_ = std::move(exePath);
    programDir_ = std::move(programDir);
    // The handler keeps a pointer to this object, which must therefore stay at its address for as
    // long as the button can be clicked.
    page.btnSchedule->OnClick = [this] { btnScheduleClick(); };
}

void TScheduledScanOption::Show() {
    task_ = ReadScheduledScan();
    std::string text;
    switch (task_.status) {
        case TScheduledScanTask::NoScheduler: text = "The task scheduler is not available on this system."; break;
        case TScheduledScanTask::NotRunning: text = "The task scheduler is not running on this system."; break;
        case TScheduledScanTask::Absent: text = ScheduleSummary(TScanSchedule()); break;
        case TScheduledScanTask::Present:
            // A copy of the program elsewhere (an old folder) set it: that
            // copy is what would run.
            text = SameName(task_.application, exePath_)
                       ? ScheduleSummary(task_.schedule)
                       : ScheduleSummary(task_.schedule) + ", by another copy of Tarnwick";
            break;
        case TScheduledScanTask::Foreign: text = "A task of another kind has this name; Change... replaces it."; break;
        case TScheduledScanTask::Unreadable: text = "The scheduled task could not be read."; break;
    }
    page_->lblSchedule->SetCaption(text);
    // A foreign or unreadable task leaves the button on, so the user can still open the dialog.
    page_->btnSchedule->SetEnabled(task_.status != TScheduledScanTask::NoScheduler &&
                                   task_.status != TScheduledScanTask::NotRunning);
}

void TScheduledScanOption::btnScheduleClick() {
    // The task may have changed since the page was shown, so the dialog starts from a fresh read.
    Show();
    if (!page_->btnSchedule->Enabled()) return;
    TScheduleForm form;
    form.Create(owner_, task_.status == TScheduledScanTask::Present ? task_.schedule : TScanSchedule());
    form.ShowModal();
    if (form.Accepted()) Apply(form.Chosen());
}

// The schedule must not be a reference into Task(): Show overwrites task_ here, and the final
// comparison would then test it against itself.
void TScheduledScanOption::Apply(const TScanSchedule& schedule) {
    const bool off = schedule.repeat == TScanSchedule::Off;
    const auto warn = [&](const std::string& why) {
        Application().MessageBox(owner_,
                                 std::string(off ? "The scheduled scan could not be turned off."
                                                 : "The scheduled scan could not be saved.") +
                                     "\n\n" + why,
                                 "Warning", MB_OK | MB_ICONWARNING);
    };
    const auto why = SaveScheduledScan(schedule, exePath_, programDir_);
    // Refreshed before either warning, so the row behind the box already tells the present state,
    // after a failed save too.
    Show();
    if (why) {
        warn(*why);
        return;
    }
    // The scheduler said yes; what it now holds is the proof.
    const bool kept = off ? task_.status == TScheduledScanTask::Absent
                          : task_.status == TScheduledScanTask::Present && task_.schedule == schedule;
    if (!kept) warn("The task scheduler does not hold the schedule as it was set.");
}

}  // namespace tw
