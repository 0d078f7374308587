/*
 * Builds the dialog in which the user picks a scan schedule, and turns the controls back into a
 * TScanSchedule. Each combo box is filled so that an entry's index is the value it stands for, and
 * both directions rely on that. Create fills the controls from the given schedule, a change of the
 * repeat box enables or disables the others, and OK or Cancel closes the window. After the modal
 * loop the caller checks Accepted before it takes Chosen.
 */
#include "settings/ScheduleForm.h"

namespace tw {

void TScheduleForm::Create(HWND owner, const TScanSchedule& current) {
    CreateDialogForm("Scheduled Scan", 346, 200, owner);
    const int x = 104;
    AddLabel("Repeat:", 16, 18, 84, 16);
    comboRepeat = &AddComboBox(x, 14, 130, 120);
    for (const char* entry : {"Off", "Daily", "Weekly"}) comboRepeat->AddItem(entry);
    AddLabel("Day:", 16, 48, 84, 16);
    comboDay = &AddComboBox(x, 44, 130, 200);
    for (int day = 0; day < 7; ++day) comboDay->AddItem(DayName(day));
    AddLabel("Time:", 16, 78, 84, 16);
    comboHour = &AddComboBox(x, 74, 56, 240);
    for (int hour = 0; hour < 24; ++hour) comboHour->AddItem(ClockPart(hour));
    AddLabel(":", x + 61, 78, 8, 16);
    comboMinute = &AddComboBox(x + 74, 74, 56, 240);
    for (int minute = 0; minute < 60; ++minute) comboMinute->AddItem(ClockPart(minute));
    AddLabel("Scan:", 16, 108, 84, 16);
    comboKind = &AddComboBox(x, 104, 226, 80);
    comboKind->AddItem("Perform smart system check");
    comboKind->AddItem("Perform complete system check");
    chkRepair = &AddCheckBox("Repair what the scan finds", x, 134, 226, 20);

    // The entries must stay in the order of the enum's values, as the repeat value itself serves
    // as the index.
    comboRepeat->SetItemIndex(static_cast<int>(current.repeat));
    comboDay->SetItemIndex(current.day);
    comboHour->SetItemIndex(current.hour);
    comboMinute->SetItemIndex(current.minute);
    comboKind->SetItemIndex(current.complete ? 1 : 0);
    chkRepair->SetChecked(current.repair);
    comboRepeat->OnChange = [this] { comboRepeatChange(); };
    // The handler is run once by hand so the boxes start enabled or disabled to match the schedule
    // shown.
    comboRepeatChange();

    btnOK = &AddButton("OK", 160, 166, 80, 25);
    btnCancel = &AddButton("Cancel", 250, 166, 80, 25);
    btnOK->OnClick = [this] {
        accepted_ = true;
        Close();
    };
    btnCancel->OnClick = [this] { Close(); };
    SetFocus(comboRepeat->Handle());
}

void TScheduleForm::comboRepeatChange() {
    const int repeat = comboRepeat->ItemIndex();
    const bool any = repeat != TScanSchedule::Off;
    // Chosen reads the disabled boxes too, so an Off schedule still carries the day and time they
    // show.
    comboDay->SetEnabled(repeat == TScanSchedule::Weekly);
    for (TWinControl* c : {static_cast<TWinControl*>(comboHour), static_cast<TWinControl*>(comboMinute),
                           static_cast<TWinControl*>(comboKind), static_cast<TWinControl*>(chkRepair)})
        c->SetEnabled(any);
}

TScanSchedule TScheduleForm::Chosen() const {
    TScanSchedule s;
    const int repeat = comboRepeat->ItemIndex();
    // An index other than Daily's or Weekly's comes out as Off.
    s.repeat = repeat == TScanSchedule::Daily    ? TScanSchedule::Daily
               : repeat == TScanSchedule::Weekly ? TScanSchedule::Weekly
                                                 : TScanSchedule::Off;
    s.day = comboDay->ItemIndex();
    s.hour = comboHour->ItemIndex();
    s.minute = comboMinute->ItemIndex();
    s.complete = comboKind->ItemIndex() == 1;
    s.repair = chkRepair->Checked();
    return s;
}

}  // namespace tw
