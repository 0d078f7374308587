#pragma once
// The homepage and ActiveX guards of the Hijack page: they hold the
// browser's start page at the page's homepage field, and the Internet
// zone's ActiveX download policies at "disallow", against changes reported
// by the two registry monitors.
//
// Who runs when: everything here runs on the UI thread. The monitors'
// reports arrive as WM_REGMONITORCHANGE, one at a time, while the sending
// monitor waits; they can arrive before the first show (the stored options
// not yet applied: both guards read as off), inside a message box, or at a
// scan's pumping point. A report pauses both monitors while the guards
// write, so what they write is reported at most once more; that report
// finds the values as wanted and writes nothing, so the exchange settles.

#include "browser/HijackPage.h"
#include "browser/RMT.h"

#include <functional>

namespace tw {

extern const char kStartPageKey[];  // HKCU: the browser's start page
extern const char kZoneKey[];       // HKCU: the Internet zone's policies

// What the guard tells the main window.
class THijackHost {
public:
    virtual ~THijackHost() = default;
    // The homepage guard was switched on or off: the side panel's
    // "Hijack protection:" value follows it.
    virtual void HomepageGuardChanged(bool on) = 0;
    // Whether "Block popups in Internet Explorer" is checked, asked at each
    // browser event.
    virtual bool BlockPopups() = 0;
    // The guard put back what something else changed: what, and from what.
    virtual void GuardPutBack(const char* what, const std::string& detail) = 0;
};

class THijackGuard {
public:
    explicit THijackGuard(THijackHost& host) : host_(host) {}
    // Stops the monitors if that has not happened and waits a bounded time
    // for them to end.
    ~THijackGuard();
    THijackGuard(const THijackGuard&) = delete;
    THijackGuard& operator=(const THijackGuard&) = delete;

    // Takes the page and wires its controls.
    void Setup(THijackPage& page);

    // Creation steps 2 and 3: HomepageMonitor, then ZoneMonitor, each
    // reporting to target and running from now on.
    void StartMonitors(HWND target);
    // Destroy steps 1 and 2: asks both to stop, without waiting. From here
    // on reports are ignored.
    void StopMonitors();

    bool HomepageGuardOn() const;
    bool ActiveXGuardOn() const;

    void chkEnableMonitorClick();
    void HomepageChange();
    void chkDisableActiveXClick();
    void WMRegMonitorChange();

    // Writes the homepage field's text as the start page when it differs;
    // true when it wrote. replaced: what the start page was then. A
    // registry failure throws Failure with the registry's message.
    bool CorrectStartPage(std::string* replaced = nullptr);
    // Writes "1001" and "1004": 3 and 3 when on, 0 and 1 when off. Every
    // failure is ignored.
    void SetActiveXPolicy(bool on);

    // While the stored settings are applied, a failing reaction shows
    // nothing: loading goes on with the next option.
    void SetApplyingStoredSettings(bool applying) { applying_ = applying; }

    RegMonitorRef HomepageMonitor, ZoneMonitor;

    // What happened, for tests.
    int ReportsReceived = 0;  // messages that reached the handler
    int StartPageWrites = 0;
    int PolicyWrites = 0;     // pairs written

private:
    THijackHost& host_;
    template <typename Reaction>
    void React(Reaction reaction);
    bool PolicyHolds() const;
    THijackPage* page_ = nullptr;
    bool stopped_ = false;
    bool applying_ = false;
};

}  // namespace tw
