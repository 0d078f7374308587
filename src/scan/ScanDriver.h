#pragma once
// The system scan in the window: the scan page's choices, the Scanning
// page's counters and its button that is Stop, Report or Finish, and the
// Report page. The scan itself is the engine's (engine/ScanEngine.h); this
// driver runs it on the UI thread inside the click on Next, draws what it
// tells, and keeps the window's side of the state.
//
// The state is one value: Ready, Scanning (the engine says which phase),
// Stopping (Stop came during the files; the phases end at their next
// test), Ended (the button reads Report or Finish) and Reviewing (the
// Report page, until Repair or Cancel).
//
// Drawing: the engine yields at fixed points, and there the window
// processes its messages; the counters, the progress bar and the elapsed
// time are drawn, and the rows of new findings added to the Report page in
// one batch, only when the window is about to look at its queue (nothing
// is painted in between), at most ten times a second, as each phase begins
// and once more at the end. No timer of its own: the time shown is the
// time at the last drawing.

#include "engine/Exclusions.h"
#include "engine/Finding.h"
#include "engine/ScanEngine.h"
#include "engine/ScanReport.h"
#include "scan/ScanPages.h"
#include "scan/ScanProgress.h"
#include "settings/Statistics.h"
#include "ui/FolderDialog.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw {

// What the scan asks of the main window.
class TScanHost : public TStatisticsHost {
public:
    enum class Page { Scanning, Report, Status };
    virtual ~TScanHost() = default;
    // The eight page links of the side panel and the five toolbar buttons.
    virtual void DisableNavigation() = 0;
    virtual void EnableNavigation() = 0;
    // Scanning: page 6, status line "Scanning..."; Report: page 7,
    // "Report"; Status: as the Status link shows it.
    virtual void ShowPage(Page page) = 0;
    // The memory monitor's timer runs afterwards exactly when the monitor
    // is on.
    virtual void SettleMonitorTimer() = 0;
    // The user added an exclusion from the report.
    virtual void ExclusionsChanged() = 0;
    // What the saved report says of the program and its database.
    virtual TReportHeading ReportHeading() = 0;
    // Whether "Deep scan the registry" is checked, asked as the registry
    // phase begins.
    virtual bool DeepScanRegistry() = 0;
    // Why the database in use recognises nothing (UnusableReason), asked as
    // Next is pressed; nothing when it is usable.
    virtual std::optional<std::string> DatabaseUnusable() = 0;
    // The Live Update dialog, shown modally.
    virtual void OpenLiveUpdate() = 0;
};

enum class ScanState { Ready, Scanning, Stopping, Ended, Reviewing };

// What btnStop does and says.
enum class StopButtonAction { Stop, Report, Finish };

class TScanDriver : private TScanEngineHost {
public:
    // exclusions are those the recognizer honours, which "Always ignore"
    // adds to.
    TScanDriver(const TRecognizer& recognizer, TExclusions& exclusions, std::string programDir,
                TStatistics& statistics, TScanHost& host);

    // Wires the pages' controls; owner is the window the dialogs belong to.
    void Setup(HWND owner, TScanPage& scan, TScanningPage& scanning, TReportPage& report);

    // The handlers.
    void btnNextClick();
    void lblSelectClick();
    void btnStopClick();
    void btnSaveClick();
    void btnIgnoreClick();

    void ResetScanCounters();
    // Back to Ready from the report (Repair and Cancel): the navigation
    // enabled, the button reading "Stop", the Status page.
    void EndReview();
    // The window is going away: a scan still running unwinds.
    void Abandon();

    ScanState State() const { return state_; }
    ScanPhase Phase() const { return engine_.Phase(); }
    StopButtonAction StopButton() const { return stopButton_; }
    const TScanCounters& Counters() const { return engine_.Counters(); }
    // What this scan found and the user did not set aside, in report
    // order, and the report's picture of it.
    const std::vector<TFinding>& Findings() const { return engine_.Findings(); }
    std::vector<TReportRow> Rows() const;
    // The saved report's text of this scan.
    std::string ReportText();
    TScanEngine& Engine() { return engine_; }

    // The folder chosen through Select; the smart check sets it to the
    // Windows directory, and the walk takes it.
    std::string ScanFolder;
    TFolderDialog FolderDialog;

    // Told as each phase begins, and at the end (tests, benchmarks).
    std::function<void(ScanPhase)> OnPhase;

    // Lets the window process pending messages, first drawing the
    // counters and the current item when it is going to look.
    void ProcessMessages();

private:
    // TScanEngineHost
    void ScanYield() override { ProcessMessages(); }
    void ScanPhaseBegins(ScanPhase phase) override;
    void ScanFound(const TFinding& finding) override;
    bool ScanRegistryDeeply(bool requested) override;

    // This scan has found something, listed or not: the button reads Report.
    bool FoundSomething() const { return !engine_.Findings().empty(); }

    // The end step, as the engine tells the End phase: the button, the
    // tick, the state; told to OnPhase after it.
    void Settle();
    // Finish, or the end of a review: the navigation back, the button
    // reading "Stop", the Status page.
    void ReturnToReady();
    void SetStopButton(StopButtonAction action);
    void ShowProgress();
    // The bar, the elapsed time and the note under the bar.
    void ShowScanProgress();
    // A fixed text in lblCurrentFile, shown at once.
    void ShowItem(const std::string& text);
    void AddReportRow(size_t index);
    void ShowNewRows();
    // Repair enabled exactly while there are findings to act on.
    void ShowRepairButton();

    TScanEngine engine_;
    TExclusions& exclusions_;
    TStatistics& statistics_;
    TScanHost& host_;
    HWND owner_ = nullptr;
    TScanPage* scanPage_ = nullptr;
    TScanningPage* scanningPage_ = nullptr;
    TReportPage* reportPage_ = nullptr;

    ScanState state_ = ScanState::Ready;
    StopButtonAction stopButton_ = StopButtonAction::Stop;
    bool redShown_ = false, captionRedShown_ = false;  // lblNO and Label25 turned red
    size_t rowsShown_ = 0;  // findings already in the Report page's list
    static constexpr DWORD kProgressIntervalMs = 100;
    DWORD progressShownAt_ = 0;
    DWORD startedAt_ = 0;       // GetTickCount at Next
    DWORD filesBeganAt_ = 0;    // and as the file phase began
    // What the bar of this scan is measured by, as it stood at Next.
    TScanProgress progress_;
};

}  // namespace tw
