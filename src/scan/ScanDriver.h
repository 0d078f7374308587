#pragma once
// The system scan: one scan in four phases (running processes, cookie
// files, the files of one folder or of every fixed drive, the class
// registrations), its counters, its report rows, and the Stop button that
// becomes Report or Finish. The main window owns one driver and gives it
// the database, the scan's three pages and a host that does what belongs
// to the window (navigation, the Status page, the memory monitor's timer).
//
// Who runs when. The whole scan runs on the UI thread inside the click on
// Next: the walk and its end event run inside it, a complete scan nesting
// one walk per pending folder. The scan lets the window process messages
// at fixed points only (inside the lookups, before and after each file
// check, before the cookie loop and around each cookie file, at the start
// of each registry key's walk, before a registry finding's row is added
// and after each key's subtree), always through ProcessMessages below, and
// there Stop, the monitor's timer, the tray icon and the two links that
// stay enabled can run. Stop only sets flags and the button; the phases
// test them. The counters are held here and drawn onto their labels when
// the window is about to look at its queue (nothing is painted in
// between), at most ten times a second; a finding is drawn at once.

#include "refdb/CookieMatcher.h"
#include "refdb/ReferenceDatabase.h"
#include "scan/RecurseDir.h"
#include "scan/Finding.h"
#include "scan/RegistryWalk.h"
#include "scan/ScanPages.h"
#include "settings/Settings.h"
#include "settings/Statistics.h"
#include "ui/FolderDialog.h"

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tw {

class SignatureLookup;

// What the scan asks of the main window.
class TScanHost {
public:
    enum class Page { Scanning, Report, Status };
    virtual ~TScanHost() = default;
    // The eight page links of the side panel and the five toolbar buttons.
    virtual void DisableNavigation() = 0;
    virtual void EnableNavigation() = 0;
    // TotalScans or LastScan changed: show them on the Status page.
    virtual void StatisticsChanged() = 0;
    // Scanning: page 6, status line "Scanning..."; Report: page 7,
    // "Report"; Status: as the Status link shows it.
    virtual void ShowPage(Page page) = 0;
    // The memory monitor's timer runs afterwards exactly when the monitor
    // is on.
    virtual void SettleMonitorTimer() = 0;
};

enum class ScanState { Ready, Scanning, Stopping, Ended, Reviewing };
enum class ScanPhase { Processes, Cookies, Files, Registry, End };

// What btnStop does and says.
enum class StopButtonAction { Stop, Report, Finish };

struct TScanCounters {
    int32_t RunningProcesses = 0;  // lblRP
    int32_t ObjectsScanned = 0;    // lblOS
    int32_t ObjectsRecognized = 0;  // lblOR
    int32_t NewObjects = 0;        // lblNO
    int32_t FilesIdentified = 0;   // lblFI
    int32_t ProcessesIdentified = 0;  // lblPI
    int32_t RegistryKeysIdentified = 0;  // lblRI
};

class TScanDriver {
public:
    // programDir ends with its backslash; settings gives the option states
    // as they stand when asked (the registry phase reads deep scanning).
    TScanDriver(const ReferenceDatabase& database, std::string programDir,
                std::function<TSettings()> settings, TStatistics& statistics, TScanHost& host);
    ~TScanDriver();

    // Wires the pages' controls; owner is the window the dialogs belong to.
    void Setup(HWND owner, TScanPage& scan, TScanningPage& scanning, TReportPage& report);

    // The handlers.
    void btnNextClick();
    void lblSelectClick();
    void btnStopClick();
    void RecurseDirEnd();
    void RecurseDirFileFound(const std::string& path);

    void ResetScanCounters();
    // The cookie phase on the current user's cookie folder, and on a
    // folder given (the benchmarks).
    void ScanCookies();
    void ScanCookieFolder(const std::string& folder);
    // The registry phase, and the walk of one key below a root.
    void ScanRegistry();
    void ScanRegistryKey(HKEY root, const std::string& path);

    // Back to Ready from the report (Repair and Cancel): the navigation
    // enabled, the button reading "Stop", the Status page.
    void EndReview();
    // The window is going away: a scan still running unwinds.
    void Abandon();
    // The tables were loaded anew.
    void DatabaseChanged() { cookieMatcher_.reset(); }

    ScanState State() const { return state_; }
    StopButtonAction StopButton() const { return stopButton_; }
    // lblNO is red: this scan has found something.
    bool FoundSomething() const { return foundSomething_; }
    const TScanCounters& Counters() const { return counters_; }
    // What this scan found, in report order, and the report's picture of it.
    const std::vector<TFinding>& Findings() const { return findings_; }
    std::vector<TReportRow> Rows() const;

    // The scan's state, as the design names it.
    std::string ScanFolder;
    std::deque<std::string> PendingFolders;
    bool WalkingPendingFolders = false;
    bool RegistryScanRunning = false;
    bool StopRequested = false;
    TRecurseDir RecurseDir;
    TFolderDialog FolderDialog;

    // The running image files, for the process phase; a snapshot that
    // cannot be taken travels up.
    std::function<void(std::vector<std::string>&)> ListImages;
    // Told as each phase begins, and at the end step (tests, benchmarks).
    std::function<void(ScanPhase)> OnPhase;

    // Lets the window process pending messages, first drawing the
    // counters and the current item when it is going to look.
    void ProcessMessages();

private:
    void ScanProcesses();
    void StartFilePhase();
    void EndStep();
    // The end step after the registry phase: the button, the tick, the flags.
    void Settle();
    // Finish, or the end of a review: the navigation back, the button
    // reading "Stop", the Status page.
    void ReturnToReady();
    void SetStopButton(StopButtonAction action);
    // A finding: the row, the counters the kind moves, the colours. A file
    // reached twice (a complete scan walks Program Files and then its
    // drive) is reported once.
    void Found(TFinding finding);
    static void Increase(int32_t& counter);
    void ShowCounters();
    void ShowProgress();
    // A fixed text in lblCurrentFile, shown at once.
    void ShowItem(const std::string& text);
    void Phase(ScanPhase phase);
    void CheckRegistryKey(HKEY root, const std::string& path, const std::string& name);
    const TCookieMatcher& CookieMatcher();
    const SignatureLookup& Lookup();

    const ReferenceDatabase& database_;
    const std::string programDir_;
    const std::string quarantineDir_;  // programDir_ + "Quarantine\"
    std::function<TSettings()> settings_;
    TStatistics& statistics_;
    TScanHost& host_;
    HWND owner_ = nullptr;
    TScanPage* scanPage_ = nullptr;
    TScanningPage* scanningPage_ = nullptr;
    TReportPage* reportPage_ = nullptr;

    ScanState state_ = ScanState::Ready;
    StopButtonAction stopButton_ = StopButtonAction::Stop;
    bool foundSomething_ = false;
    TScanCounters counters_;
    std::vector<TFinding> findings_;
    std::unordered_set<std::string> reportedPaths_;  // upper-cased
    std::string currentItem_;  // drawn into lblCurrentFile with the counters
    static constexpr DWORD kProgressIntervalMs = 100;
    DWORD progressShownAt_ = 0;
    TRegistryWalk registryWalk_;
    std::unique_ptr<SignatureLookup> lookup_;
    std::unique_ptr<TCookieMatcher> cookieMatcher_;
};

// The system's Windows directory, normally without a trailing backslash;
// empty when it cannot be read.
std::string GetWindowsDir();
// Whether the drive with this letter is a fixed disk.
bool IsFixedDrive(char letter);

}  // namespace tw
