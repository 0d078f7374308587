#pragma once
// The memory monitor: at the chosen interval it lists the running programs,
// marks those the database knows and, when allowed, ends them.
//
// Who runs when: everything is on the UI thread, but a pass's lookups let
// the window process messages, so a timer tick, a click on the switching
// links or a scan's step can arrive in the middle of a pass. A tick that
// arrives while a pass runs is dropped (the timer brings the next one); a
// pass never starts inside another.

#include "ui/Timer.h"

namespace tw {

class TMainForm;
class TMonitorPage;

class TMemoryMonitor {
public:
    static constexpr UINT_PTR kTimerId = 1;

    explicit TMemoryMonitor(TMainForm& form) : form_(form) {}
    void Setup();  // wires the page's controls and the timer

    bool IsOn() const;  // the link reads "Disable"
    void RunMonitorPass();
    void DisableMonitor();

    void lblAMEnableClick();
    void ProcessTimerTimer() { RunMonitorPass(); }
    void ProcessListClick();
    void btnTerminateClick();
    void comboSpeedChange();
    // The interval of the entry the settings restored, so the timer runs
    // at the pace the box shows.
    void ApplyStoredSpeed();

    TTimer ProcessTimer;
    int PassesStarted = 0;
    int TicksDropped = 0;  // ticks that came while a pass ran

private:
    void Pass();
    TMonitorPage& Page() const;
    TMainForm& form_;
    bool passRunning_ = false;
};

}  // namespace tw
