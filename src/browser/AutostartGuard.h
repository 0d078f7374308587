#pragma once
// The autostart guard: it watches the Run and RunOnce keys of both roots
// and the hosts file's folder, and on each change looks at that group as
// the system check lists it. What was set there by someone else since it
// last looked is removed at once when it is a known pest and the hijack
// protection is on, or else the user is asked whether it stays (Yes: it
// is taken into the baseline; No: it is removed, a copy kept in the
// quarantine). What to do is decided by DecideAutostartChanges
// (check/AutostartDecision.h); this class watches, asks and fixes.
//
// Who runs when: everything here runs on the UI thread. The monitors'
// reports arrive as WM_REGMONITORCHANGE and WM_FOLDERCHANGE, one at a time,
// while the sending monitor waits; they can arrive before the first show
// (ignored: the look at Activate catches up), at any pumping point, and
// inside this guard's own questions. An entry whose question is up is
// never asked about again by a look made meanwhile. The monitors are
// paused while the guard removes what it removes, so its own writes come
// back as at most one more report each, which finds nothing new.

#include "browser/RMT.h"
#include "check/AutostartDecision.h"
#include "check/CheckFix.h"

#include <functional>
#include <string>
#include <vector>

namespace tw {

// The Run keys the guard watches, under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
extern const char kRunKeyPath[];
extern const char kRunOnceKeyPath[];

class TAutostartGuardHost {
public:
    virtual ~TAutostartGuardHost() = default;
    // Whether the hijack protection is on (the side panel's "Enabled"): a
    // known pest then goes without a question.
    virtual bool HijackProtectionOn() = 0;
    // An entry was removed (its copy held in the quarantine): where it was
    // and what it held.
    virtual void AutostartRemoved(const std::string& description) = 0;
};

class TAutostartGuard {
public:
    // baseline outlives this; Yes takes an entry into it when there is one.
    TAutostartGuard(TAutostartGuardHost& host, TCheckBaseline& baseline) : host_(host), baseline_(baseline) {}
    // Stops the monitors if that has not happened and waits a bounded time
    // for them to end.
    ~TAutostartGuard();
    TAutostartGuard(const TAutostartGuard&) = delete;
    TAutostartGuard& operator=(const TAutostartGuard&) = delete;

    // Set by the window before StartMonitors: the check's look at one group
    // and its fixes; a test puts its own.
    std::function<std::vector<TCheckEntry>(TCheckGroup)> ListGroup;
    std::function<std::vector<TCheckFixResult>(const std::vector<TCheckEntry>&)> FixEntries;
    // What the program writes itself (its Run value).
    std::vector<TOwnEntry> OwnEntries;
    // The hosts file; its folder is watched. Empty: not watched.
    std::string HostsPath;

    // Creation: what is there now is known (all of it when there is no
    // baseline, so the first start asks about nothing that was there
    // already), and the monitors start; owner gets the questions.
    void StartMonitors(HWND owner);
    // The first show: reports are acted on from now on, and both groups
    // are looked at once for what changed since the start.
    void Activate();
    // Destruction: asks the monitors to stop, without waiting; reports are
    // ignored from here on.
    void StopMonitors();

    // A registry monitor's report: true when it is one of this guard's.
    bool WMRegMonitorChange(HKEY root, const char* key);
    void WMFolderChange();

    // HKLM Run, HKLM RunOnce, HKCU Run, HKCU RunOnce.
    std::vector<RegMonitorRef> RunMonitors;
    RegMonitorRef HostsMonitor;

    // What happened, for tests.
    int ReportsReceived = 0;
    int Looks = 0;

private:
    void Look(TCheckGroup group);
    void RemoveKnownPests(const std::vector<TCheckEntry>& entries);
    void Ask(const TCheckEntry& entry);
    std::vector<TCheckFixResult> Fix(const std::vector<TCheckEntry>& entries);
    void ForEachMonitor(const std::function<void(TRegMonitorThread&)>& action) const;

    TAutostartGuardHost& host_;
    TCheckBaseline& baseline_;
    HWND owner_ = nullptr;
    bool active_ = false;
    bool stopped_ = false;
    std::vector<TCheckEntry> known_;   // both groups
    std::vector<TCheckEntry> asking_;  // the entries whose question is up
};

}  // namespace tw
