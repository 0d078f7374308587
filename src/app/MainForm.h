#pragma once
// The main window: the header with its toolbar, the side panel of links,
// the status line and the notebook of its pages. It builds the pages,
// owns the subsystems and the state that lives for the whole run (the
// database, the options and statistics), runs the start-up and shutdown
// steps in their order, and wires every control and every subsystem's
// events. It is the only writer of the side panel and the Status page;
// the subsystems tell it what happened and it shows it. What a page does
// lives with its page's subsystem.

#include "app/DetailsPage.h"
#include "app/Startup.h"
#include "app/StatusPage.h"
#include "browser/AutostartGuard.h"
#include "browser/HijackGuard.h"
#include "browser/HijackPage.h"
#include "browser/PopupBlocker.h"
#include "check/CheckList.h"
#include "check/CheckPage.h"
#include "history/HistoryPage.h"
#include "monitor/MemoryMonitor.h"
#include "monitor/MonitorPage.h"
#include "quarantine/Quarantine.h"
#include "quarantine/QuarantinePage.h"
#include "quarantine/RepairButtons.h"
#include "refdb/ReferenceDatabase.h"
#include "scan/ScanDriver.h"
#include "scan/ScanPages.h"
#include "settings/Options.h"
#include "settings/ScheduledScanOption.h"
#include "settings/SettingsPage.h"
#include "ui/Container.h"

#include <optional>
#include <string>
#include <vector>

namespace tw {

struct MainFormOptions {
    std::string programDir;       // with its trailing backslash
    int splashMilliseconds = 3000;
    std::string updateHost;       // the live update's server
    std::string website;          // the maker's web site
    bool endsProgram = true;      // closing the window ends the message loop
    // The pop-up blocker watches the shell's browser windows. Tests of the
    // pages leave the shell alone.
    bool watchBrowserWindows = true;
    // The program a scheduled scan runs; the running one when empty.
    std::string programPath;
};

class TMainForm : public TForm,
                  private TScanHost,
                  private TRepairHost,
                  private TQuarantineHost,
                  private TMonitorHost,
                  private THijackHost,
                  private TAutostartGuardHost,
                  private TCheckListHost {
public:
    enum PageIndex { pgStatus, pgScanNow, pgActiveMonitoring, pgQuarantine, pgSettings, pgDetails,
                     pgScanning, pgReport, pgHijack, pgCheck, pgHistory };

    explicit TMainForm(MainFormOptions options);
    ~TMainForm() override;

    // Builds the window, hidden, and runs the creation steps.
    void Create();
    // The first show: the stored options, then the show steps.
    void Show();

    const std::string& ProgramDir() const { return options_.programDir; }

    // Navigation.
    void StatusBtnClick();
    void ScanBtnClick();
    void ActiveBtnClick();
    void btnQuarantineClick();
    void btnSettingsClick();
    void lblDetailsClick();
    void HijackBtnClick();
    // The Scan Computer page's "Check now...": the System check page, and
    // the check run there.
    void CheckBtnClick();
    // The Status page's "Show history": the History page, read afresh.
    void lblHistoryClick();
    void btnUpdateClick();
    void btnInfoClick();
    void HelpBtnClick();
    void lbl_WebsiteClick();
    void NotebookPageChanged();
    void lbl_StatusMouseEnter(TLabel& link);
    void lbl_StatusMouseLeave(TLabel& link);
    void FormResize();

    // The side panel's eight page links and the toolbar, off while a scan
    // runs and its report is reviewed; "Visit Website" and "Help Contents"
    // stay.
    void DisableNavigation() override;
    void EnableNavigation() override;

    // The subsystems and the state the window owns, for the tests and the
    // screenshots to drive and read.
    TMemoryMonitor& Monitor() { return monitor_; }
    TScanDriver& Scan() { return scan_; }
    TOptions& Options() { return settings_; }
    TScheduledScanOption& ScheduledScan() { return schedule_; }
    const ReferenceDatabase& Database() const { return database_; }
    TExclusions& Exclusions() { return exclusions_; }
    TQuarantine& Quarantine() { return quarantine_; }
    TRepair& Repair() { return repair_; }
    THijackGuard& Hijack() { return hijack_; }
    TAutostartGuard& Autostart() { return autostart_; }
    TPopupBlocker& Popups() { return popups_; }
    TCheckList& Check() { return check_; }

    // The side panel.
    TLabel* lbl_Status = nullptr;
    TLabel* lbl_Scan = nullptr;
    TLabel* lbl_Monitor = nullptr;
    TLabel* lbl_Quarantine = nullptr;
    TLabel* lbl_Settings = nullptr;
    TLabel* lbl_LiveUpdate = nullptr;
    TLabel* lbl_Hijack = nullptr;
    TLabel* lbl_Database = nullptr;
    TLabel* lbl_Website = nullptr;
    TLabel* lbl_Help = nullptr;
    TLabel* lblLastUpdate = nullptr;
    TLabel* lblHP = nullptr;
    TLabel* lblStatus = nullptr;
    // The toolbar.
    TPictureButton* btnScan = nullptr;
    TPictureButton* btnSettings = nullptr;
    TPictureButton* btnQuarantine = nullptr;
    TPictureButton* btnUpdate = nullptr;
    TPictureButton* btnInfo = nullptr;

    TNotebook Notebook;
    TStatusPage* StatusPage = nullptr;
    TScanPage* ScanNowPage = nullptr;
    TMonitorPage* MonitorPage = nullptr;
    TQuarantinePage* QuarantinePage = nullptr;
    TSettingsPage* SettingsPage = nullptr;
    TDetailsPage* DetailsPage = nullptr;
    TScanningPage* ScanningPage = nullptr;
    TReportPage* ReportPage = nullptr;
    THijackPage* HijackPage = nullptr;
    TCheckPage* CheckPage = nullptr;
    THistoryPage* HistoryPage = nullptr;

    // The eight links that stand for pages, in the order they are reset.
    std::vector<TLabel*> PageLinks() const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PaintBackground(HDC dc, const RECT& client) override;
    void Resized(int width, int height) override;
    void Closing() override;

private:
    void BuildSidePanel();
    void BuildToolbar();
    void BuildPages();
    void WireSubsystems();
    // The memory monitor's timer at the pace the speed box shows.
    void ApplyMonitorSpeed();
    void ShowPage(int index, const std::string& status);
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void LoadDatabase();
    void ShowDatabaseAge();
    TLabel* LinkOfPage(int index) const;

    // What the subsystems report, shown on the Status page.
    void ShowStatistics();
    // The Settings page's list of what is always ignored.
    void ShowExclusions();
    void btnRemoveIgnoredClick();
    // What the subsystems ask of the window (TScanHost, TRepairHost,
    // TQuarantineHost, TMonitorHost, THijackHost, TCheckListHost).
    void StatisticsChanged() override { ShowStatistics(); }
    void ShowPage(Page page) override;
    void SettleMonitorTimer() override;
    void ExclusionsChanged() override { ShowExclusions(); }
    // What a saved report or log says of the program and its database.
    TReportHeading HeadingAt(double when);
    TReportHeading ReportHeading() override;
    void ReviewEnded() override { scan_.EndReview(); }
    bool QuarantineFirst() override { return settings_.Current().QuarantineBeforeRemoval; }
    bool AutoTerminate() override { return settings_.Current().AutoTerminate; }
    bool DeepScanRegistry() override { return settings_.Current().DeepScanRegistry; }
    void MonitorStateChanged(bool on) override;
    std::optional<std::string> DatabaseUnusable() override;
    void OpenLiveUpdate() override;
    void HomepageGuardChanged(bool on) override { lblHP->SetCaption(on ? "Enabled" : "Disabled"); }
    bool BlockPopups() override { return settings_.Current().PopupBlocker; }
    bool HijackProtectionOn() override { return hijack_.HomepageGuardOn(); }
    // What the guards and the monitor did on their own, kept in the
    // history; what the monitor ended is told in the tray too.
    void ProcessesEnded(const std::vector<TEndedProcess>& ended) override;
    void GuardPutBack(const char* what, const std::string& detail) override;
    void AutostartRemoved(const std::string& description) override;
    void ShowScanPage() override { ScanBtnClick(); }
    void QuarantineChanged() override { quarantine_.ReloadQuarantine(); }
    TCheckLogHeading CheckLogHeading() override;
    bool DatabaseUsable() override { return !databaseUnusable_; }
    void SetNavigationEnabled(bool enabled);

    // The window's messages, one handler each; a handler that returns
    // false lets the message go on to the default handling.
    bool WMTimer(WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool WMTrayIcon(WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool WMSysCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool WMSize(WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool WMDestroy(WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool WMRegMonitorChange(WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool WMFolderChange(WPARAM wParam, LPARAM lParam, LRESULT& result);
    struct MessageRoute {
        UINT message;
        bool (TMainForm::*handler)(WPARAM, LPARAM, LRESULT&);
    };
    static const MessageRoute kMessageRoutes[];

    MainFormOptions options_;
    TStartup startup_;  // the steps the command line takes too
    ReferenceDatabase database_;
    bool databaseStatusOk_ = false;  // loaded and signed: the age may be shown
    // Why the database recognises nothing; until the load says otherwise,
    // it is not loaded.
    std::optional<std::string> databaseUnusable_ = std::string("Database NOT loaded.");
    TOptions settings_;
    TScheduledScanOption schedule_;
    TExclusions exclusions_;
    // The one place the scan and the monitor ask the database.
    TRecognizer recognizer_;
    TMemoryMonitor monitor_;
    TScanDriver scan_;
    TQuarantine quarantine_;
    TRepair repair_;
    THijackGuard hijack_;
    // The system check's baseline, which the guard's "allow" adds to.
    TCheckBaseline checkBaseline_;
    TAutostartGuard autostart_;
    TPopupBlocker popups_;
    TCheckList check_;
    std::vector<UniqueBitmap> pictures_;
    bool shown_ = false;
    bool destroyed_ = false;
    bool minimized_ = false;
};

}  // namespace tw
