#pragma once
// The dialog behind the Settings page's "Change..." button: when the
// scheduled scan runs, which check it runs and whether it repairs. It only
// chooses; the page's option saves the choice in the task scheduler.

#include "schedule/ScanSchedule.h"
#include "ui/Container.h"

namespace tw {

class TScheduleForm : public TForm {
public:
    // Opens on the schedule in force.
    void Create(HWND owner, const TScanSchedule& current);

    // The schedule as the controls show it.
    TScanSchedule Chosen() const;
    // OK closed the dialog (not Cancel or the close box).
    bool Accepted() const { return accepted_; }

    TComboBox* comboRepeat = nullptr;  // Off, Daily, Weekly
    TComboBox* comboDay = nullptr;     // Sunday ... Saturday
    TComboBox* comboHour = nullptr;    // 00 ... 23
    TComboBox* comboMinute = nullptr;  // 00 ... 59
    TComboBox* comboKind = nullptr;    // smart, complete
    TCheckBox* chkRepair = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    // The day is asked only for a weekly scan, the rest only for a scan.
    void comboRepeatChange();

private:
    bool accepted_ = false;
};

}  // namespace tw
