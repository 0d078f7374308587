#include "browser/HijackGuard.h"

#include "base/Failure.h"
#include "history/History.h"
#include "win/RegKey.h"

namespace tw {

const char kStartPageKey[] = "Software\\Microsoft\\Internet Explorer\\Main";
const char kZoneKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3";

namespace {

const char kStartPage[] = "Start Page";
const char kSignedPolicy[] = "1001";
const char kUnsignedPolicy[] = "1004";
constexpr DWORD kDisallow = 3;

// At the end of the program the monitors get this long, together, to end.
constexpr DWORD kMonitorEndMs = 2000;

void Pause(const RegMonitorRef& monitor) {
    if (monitor) monitor->PauseMonitor();
}

void Resume(const RegMonitorRef& monitor) {
    if (monitor) monitor->ResumeMonitor();
}

RegMonitorRef StartMonitor(HWND target, const char* key) {
    RegMonitorRef monitor = TRegMonitorThread::Create();
    monitor->FWnd = target;
    monitor->FKey = key;
    monitor->FRootKey = HKEY_CURRENT_USER;
    monitor->ResumeMonitor();
    return monitor;
}

std::string Quoted(const char* name) { return std::string("'") + name + "'"; }

}  // namespace

THijackGuard::~THijackGuard() {
    StopMonitors();
    const DWORD start = GetTickCount();
    for (const RegMonitorRef* monitor : {&HomepageMonitor, &ZoneMonitor}) {
        const DWORD used = GetTickCount() - start;
        if (*monitor) (*monitor)->WaitForEnd(used < kMonitorEndMs ? kMonitorEndMs - used : 0);
    }
}

void THijackGuard::Setup(THijackPage& page) {
    page_ = &page;
    page_->chkEnableMonitor->OnClick = [this] { React([this] { chkEnableMonitorClick(); }); };
    page_->Homepage->OnChange = [this] { React([this] { HomepageChange(); }); };
    page_->chkDisableActiveX->OnClick = [this] { React([this] { chkDisableActiveXClick(); }); };
}

template <typename Reaction>
void THijackGuard::React(Reaction reaction) {
    try {
        reaction();
    } catch (const Failure&) {
        if (!applying_) throw;
    }
}

void THijackGuard::StartMonitors(HWND target) {
    HomepageMonitor = StartMonitor(target, kStartPageKey);
    ZoneMonitor = StartMonitor(target, kZoneKey);
}

void THijackGuard::StopMonitors() {
    stopped_ = true;
    for (const RegMonitorRef* monitor : {&HomepageMonitor, &ZoneMonitor})
        if (*monitor) (*monitor)->StopMonitor();
}

// Before the options are loaded both boxes are unchecked: a report that
// comes then does nothing.
bool THijackGuard::HomepageGuardOn() const { return page_ && page_->chkEnableMonitor->Checked(); }
bool THijackGuard::ActiveXGuardOn() const { return page_ && page_->chkDisableActiveX->Checked(); }

// ---- the page's reactions

void THijackGuard::chkEnableMonitorClick() {
    const bool on = HomepageGuardOn();
    page_->Homepage->SetEnabled(on);
    host_.HomepageGuardChanged(on);
    if (!on) {
        Pause(HomepageMonitor);
        return;
    }
    // While the stored settings are applied the page is not showing and the
    // field cannot take the focus; the rest waits for the homepage text.
    if (!IsWindowVisible(page_->Homepage->Handle())) return;
    page_->Homepage->SetFocus();
    CorrectStartPage();
    Resume(HomepageMonitor);
}

void THijackGuard::HomepageChange() {
    if (HomepageGuardOn()) CorrectStartPage();
}

void THijackGuard::chkDisableActiveXClick() {
    const bool on = ActiveXGuardOn();
    SetActiveXPolicy(on);
    if (on)
        Resume(ZoneMonitor);
    else
        Pause(ZoneMonitor);
}

void THijackGuard::WMRegMonitorChange() {
    ++ReportsReceived;
    if (stopped_) return;
    const bool homepage = HomepageGuardOn();
    const bool activeX = ActiveXGuardOn();
    if (!homepage && !activeX) return;
    Pause(HomepageMonitor);
    Pause(ZoneMonitor);
    // Both resume whatever happens below, also when a failure travels on.
    struct ResumeBoth {
        THijackGuard& guard;
        ~ResumeBoth() {
            Resume(guard.HomepageMonitor);
            Resume(guard.ZoneMonitor);
        }
    } resume{*this};
    std::string replaced;
    if (homepage && CorrectStartPage(&replaced))
        host_.GuardPutBack(history::kStartPagePutBack,
                           "\"" + page_->Homepage->Caption() + "\" in place of \"" + replaced + "\"");
    // Only what differs is written: a write that is reported back to us
    // (Windows reports a value set to the data it holds, and may report our
    // own write to the monitor that sent this) then finds nothing to do, and
    // the reports end.
    if (activeX && !PolicyHolds()) {
        SetActiveXPolicy(true);
        host_.GuardPutBack(history::kActiveXPutBack, "ActiveX controls are not run in the Internet zone.");
    }
}

// ---- the registry

bool THijackGuard::CorrectStartPage(std::string* replaced) {
    const std::string wanted = page_->Homepage->Caption();
    std::string current;  // a missing key or value reads as empty
    RegKey main;
    if (main.Open(HKEY_CURRENT_USER, kStartPageKey, KEY_QUERY_VALUE)) {
        switch (main.QueryString(kStartPage, current)) {
            case ERROR_SUCCESS:
            case ERROR_FILE_NOT_FOUND: break;
            case ERROR_INVALID_DATATYPE: throw Failure("Invalid data type for " + Quoted(kStartPage));
            default: throw Failure("Failed to get data for " + Quoted(kStartPage));
        }
    }
    if (current == wanted) return false;
    if (replaced) *replaced = current;
    RegKey writable;
    if (!writable.Create(HKEY_CURRENT_USER, kStartPageKey, KEY_SET_VALUE))
        throw Failure(std::string("Failed to create key ") + kStartPageKey);
    if (writable.SetString(kStartPage, wanted) != ERROR_SUCCESS)
        throw Failure("Failed to set data for " + Quoted(kStartPage));
    ++StartPageWrites;
    return true;
}

void THijackGuard::SetActiveXPolicy(bool on) {
    RegKey zone;
    if (!zone.Open(HKEY_CURRENT_USER, kZoneKey, KEY_SET_VALUE)) return;
    zone.SetDword(kSignedPolicy, on ? kDisallow : 0);
    zone.SetDword(kUnsignedPolicy, on ? kDisallow : 1);
    ++PolicyWrites;
}

bool THijackGuard::PolicyHolds() const {
    RegKey zone;
    if (!zone.Open(HKEY_CURRENT_USER, kZoneKey, KEY_QUERY_VALUE)) return false;
    for (const char* name : {kSignedPolicy, kUnsignedPolicy}) {
        DWORD value = 0;
        if (zone.QueryDword(name, value) != ERROR_SUCCESS || value != kDisallow) return false;
    }
    return true;
}

}  // namespace tw
