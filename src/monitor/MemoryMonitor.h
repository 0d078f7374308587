#pragma once
// The memory monitor: at the chosen interval it lists the running programs,
// marks those the database knows and, when allowed, ends them.
//
// Who runs when: everything is on the UI thread, but a pass's lookups let
// the window process messages, so a click on the switching links, the
// Terminate button or a scan's step can arrive in the middle of a pass. The
// timer is stopped while the lookups run. A pass that is asked for while
// another runs is refused (the timer brings the next one), and a pass
// during which the monitor was switched off ends without switching it on
// again: the user's "Disable" wins.
//
// A pass looks every image up once (MonitorPass.h), renders the rows from
// that result and ends the known programs from it: the view is a picture of
// the result, never read back for paths.

#include "engine/ScanEngine.h"
#include "monitor/MonitorPage.h"
#include "monitor/MonitorPass.h"
#include "ui/Timer.h"

#include <optional>
#include <string>
#include <vector>

namespace tw {

// What the monitor asks of the main window and tells it.
class TMonitorHost {
public:
    virtual ~TMonitorHost() = default;
    // Whether "Automatically terminate malicious processes" is checked, as
    // it stands when a pass asks.
    virtual bool AutoTerminate() = 0;
    // Told whenever the monitor is switched on or off (the Status page
    // shows it); a refresh of a running monitor tells it again.
    virtual void MonitorStateChanged(bool on) = 0;
    // Why the database in use recognises nothing (UnusableReason); nothing
    // when it is usable. A monitor on such a database marks every program
    // "No", and says so rather than look like a watch.
    virtual std::optional<std::string> DatabaseUnusable() = 0;
    // What a pass ended (or could not end), in the order of the rows, or
    // what the Terminate button ended: once, after the rows show it.
    virtual void ProcessesEnded(const std::vector<TEndedProcess>& ended) = 0;
};

// The monitor page's state line and the Status page's monitor value for a
// monitor that is on over a database that recognises nothing.
inline constexpr char kMonitorBlindText[] = "Enabled, but it cannot recognise anything.";
inline constexpr char kMonitorBlindStatus[] = "Recognises nothing";

class TMemoryMonitor {
public:
    static constexpr UINT_PTR kTimerId = 1;

    // The recognizer (the database and the user's exclusions, as the
    // scan asks them) outlives the monitor.
    TMemoryMonitor(const TRecognizer& recognizer, TMonitorHost& host) : recognizer_(recognizer), host_(host) {}

    // Wires the page's controls; the timer ticks in owner's window.
    void Setup(HWND owner, TMonitorPage& page);

    bool IsOn() const { return on_; }
    void RunMonitorPass();
    void DisableMonitor();

    void lblAMEnableClick();
    void ProcessTimerTimer() { RunMonitorPass(); }
    void ProcessListClick();
    void btnTerminateClick();
    // The user picked entry index, whose text is entry.
    void comboSpeedChange(int index, const std::string& entry);

    TTimer ProcessTimer;
    int PassesStarted = 0;
    int PassesRefused = 0;  // asked for while a pass ran

private:
    void Pass();
    void ShowOn();
    const TRecognizer& recognizer_;
    TMonitorHost& host_;
    TMonitorPage* page_ = nullptr;
    std::vector<TMonitorRow> rows_;  // the last pass's result, the rows' data
    bool on_ = false;
    bool passRunning_ = false;
    bool switchedOffDuringPass_ = false;
    bool widthsSet_ = false;  // the list's column widths, set by the first pass
};

}  // namespace tw
