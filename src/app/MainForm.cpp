// Who runs when.
//
// All of the program's work runs on this window's thread, driven by its
// messages: clicks, the memory monitor's timer, the tray icon, the pop-up
// blocker's poll and browser events, and the registry monitors' reports.
//
// - Long work (the database load, a scan, the system check, every signature
//   lookup) lets the window process pending messages at fixed points,
//   always through Application().ProcessMessages(), which looks at the
//   queue at most every 10 ms. Whatever is pending runs right there, in the
//   middle of the work: Stop, a monitor tick, the tray icon, the links that
//   stay enabled, a registry report. The tables are read-only after the
//   load, so none of these can change what a lookup reads.
// - Modal loops (the splash, the update question, the dialogs and message
//   boxes) process the same messages, so all of the above can also run
//   while one of them is open, before the window is first shown.
// - The memory monitor's timer ticks as WM_TIMER; a pass never runs inside
//   another (the monitor refuses it), and the monitor's own lookups are the
//   only points where a pass lets other messages through.
// - Four kinds of other thread, none of which touches a window:
//   - The registry monitors (win/Thread.h): the Hijack page's two and the
//     autostart guard's four on the Run keys, and its watch on the hosts
//     file's folder. Each waits on its key or folder and sends
//     WM_REGMONITORCHANGE (WM_FOLDERCHANGE) synchronously, so the handler
//     runs on this thread, whenever it processes messages, while the
//     sender waits; the handler may run before the options are loaded, and
//     the autostart guard's question lets other reports through. A
//     monitor's pause count and end request are all it shares with this
//     thread.
//   - The live update's download (update/Download_win.cpp), while its
//     dialog waits for it in a loop of its own that handles this thread's
//     messages. It shares one state word, which decides between a cancel
//     and putting the new database in place, and an event at its end.
//   - A scan's file phase reads the files whose names are known on two
//     workers (engine/ContentChecks.h), which live only while it runs. They
//     read the files and the tables and nothing else; their findings come
//     back to this thread in walk order, at the phase's own pumping points.
//   - Listing the quarantine (at start-up, and after the system check's
//     Fix) reads the held files the database knows by name on two workers
//     (quarantine/Quarantine.cpp) while this thread makes and sorts the
//     rows, then waits for them, letting messages through, before it
//     touches the list. They read the files and the tables and nothing else.
#include "app/MainForm.h"

#include "app/AboutForm.h"
#include "app/SplashForm.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "check/HostsPath_win.h"
#include "check/SystemCheck.h"
#include "engine/ProcessImages.h"
#include "history/History.h"
#include "sys/Handle.h"
#include "ui/Application.h"
#include "ui/Drawing.h"
#include "update/UpdateForm.h"
#include "win/Messages.h"
#include "win/ProgramDir.h"
#include "win/Resources.h"
#include "resource.h"

namespace tw {

namespace {

constexpr int kHeaderHeight = 60;
constexpr int kSideWidth = 136;
constexpr int kNotebookLeft = 144;
constexpr int kNotebookTop = 108;

// Where the toolbar buttons stand, from the window's right edge.
constexpr int kToolbarOffsets[] = {302, 241, 181, 125, 67};

}  // namespace

TMainForm::TMainForm(MainFormOptions options)
    : options_(std::move(options)),
      startup_(options_.programDir),
      exclusions_(options_.programDir + kExclusionsFileName),
      recognizer_(database_, &exclusions_, Application().Pump()),
      monitor_(recognizer_, *this),
      scan_(recognizer_, exclusions_, options_.programDir, settings_.Stats, *this),
      quarantine_(options_.programDir, database_, settings_.Stats, *this),
      repair_(quarantine_, settings_.Stats, TerminateByPath, *this),
      hijack_(*this),
      checkBaseline_(options_.programDir + kBaselineFileName),
      autostart_(*this, checkBaseline_),
      check_(recognizer_, exclusions_, quarantine_.Store(), checkBaseline_, *this) {
    // Here, not with the pages' wiring: a test puts its own lister and
    // fixer in between construction and Create.
    autostart_.ListGroup = [this](TCheckGroup group) {
        TCheckHost quiet;
        return TSystemCheck(recognizer_, &checkBaseline_, quiet).RunGroup(group);
    };
    autostart_.FixEntries = [this](const std::vector<TCheckEntry>& entries) {
        return FixCheckEntries(quarantine_.Store(), entries);
    };
    autostart_.OwnEntries = {{std::string("HKEY_CURRENT_USER\\") + kRunKey + "\\" + kRunValue, ExecutablePath()}};
    autostart_.HostsPath = HostsFilePath();
}

TMainForm::~TMainForm() {
    if (Handle()) DestroyWindow(Handle());
}

std::vector<TLabel*> TMainForm::PageLinks() const {
    return {lbl_Status, lbl_Scan, lbl_Settings, lbl_Monitor, lbl_Quarantine, lbl_LiveUpdate,
            lbl_Hijack, lbl_Database};
}

void TMainForm::Create() {
    // Owned by the application window, which carries the taskbar button.
    CreateForm("Tarnwick", 642, 460, WS_OVERLAPPEDWINDOW, 0, Application().Handle());
    if (Application().Handle()) Application().MainForm = Handle();
    MinSize = {621, 460};
    MaxSize = {1280, 1024};
    BackColor = clPageBack;
    BuildSidePanel();
    BuildToolbar();
    lblStatus = &AddLabel("Welcome to Tarnwick", kNotebookLeft, 66, ClientRect().right - kNotebookLeft - 8,
                          40, 16, fsBold, clNavy);
    lblStatus->Anchors = akLeft | akTop | akRight;
    lblStatus->WordWrap = true;
    BuildPages();
    FormResize();
    FormCreate();
}

void TMainForm::BuildSidePanel() {
    auto heading = [this](const char* caption, int y) {
        TLabel& l = AddLabel(caption, 6, y, kSideWidth - 12, 20, 11, fsBold, clWhite);
        l.BarColor = clNavy;
    };
    heading("Options", kHeaderHeight + 10);
    struct Link { TLabel** label; const char* name; const char* caption; void (TMainForm::*click)(); };
    const Link links[] = {
        {&lbl_Status, "lbl_Status", "Status", &TMainForm::StatusBtnClick},
        {&lbl_Scan, "lbl_Scan", "Scan Computer", &TMainForm::ScanBtnClick},
        {&lbl_Monitor, "lbl_Monitor", "Memory Monitor", &TMainForm::ActiveBtnClick},
        {&lbl_Quarantine, "lbl_Quarantine", "Quarantine", &TMainForm::btnQuarantineClick},
        {&lbl_Settings, "lbl_Settings", "Settings", &TMainForm::btnSettingsClick},
        {&lbl_LiveUpdate, "lbl_LiveUpdate", "Live Update", &TMainForm::btnUpdateClick},
        {&lbl_Hijack, "lbl_Hijack", "Hijack Protection", &TMainForm::HijackBtnClick},
        {&lbl_Database, "lbl_Database", "Database Details", &TMainForm::lblDetailsClick},
        {&lbl_Website, "lbl_Website", "Visit Website", &TMainForm::lbl_WebsiteClick},
        {&lbl_Help, "lbl_Help", "Help Contents", &TMainForm::HelpBtnClick},
    };
    int y = kHeaderHeight + 36;
    for (const Link& link : links) {
        TLabel& l = AddLabel(link.caption, 14, y, kSideWidth - 20, 16, 11, fsNormal, clBlue);
        l.Name = link.name;
        l.HandCursor = true;
        l.OnClick = [this, click = link.click] { (this->*click)(); };
        l.OnMouseEnter = [this, &l] { lbl_StatusMouseEnter(l); };
        l.OnMouseLeave = [this, &l] { lbl_StatusMouseLeave(l); };
        *link.label = &l;
        y += 19;
    }
    lbl_Status->SetColor(clMaroon);
    lbl_Status->SetUnderline(true);

    heading("Information", y + 14);
    y += 40;
    AddLabel("Last update:", 14, y, kSideWidth - 20, 16, 11, fsBold);
    // Narrow enough that a date and a time break into two lines.
    lblLastUpdate = &AddLabel("Unknown", 14, y + 16, 92, 30, 11);
    lblLastUpdate->WordWrap = true;
    AddLabel("Hijack protection:", 14, y + 50, kSideWidth - 16, 16, 11, fsBold);
    lblHP = &AddLabel("Disabled", 14, y + 66, kSideWidth - 20, 16, 11);
}

void TMainForm::BuildToolbar() {
    TImage& logo = Add<TImage>(10, 6, 0, 48);
    if (UniqueBitmap logoBitmap = LoadBitmapResource(Application().Instance, IDB_LOGO)) {
        BITMAP bm{};
        GetObject(logoBitmap.get(), sizeof bm, &bm);
        logo.SetBounds(10, (kHeaderHeight - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight);
        logo.SetBitmap(logoBitmap.get());
        pictures_.push_back(std::move(logoBitmap));
    }

    struct Tool { TPictureButton** button; const char* name; const char* hint; void (TMainForm::*click)(); };
    const Tool tools[] = {
        {&btnScan, "btnScan", "Scan Computer", &TMainForm::ScanBtnClick},
        {&btnSettings, "btnSettings", "Change Settings", &TMainForm::btnSettingsClick},
        {&btnQuarantine, "btnQuarantine", "Open Quarantine", &TMainForm::btnQuarantineClick},
        {&btnUpdate, "btnUpdate", "Start Live Update", &TMainForm::btnUpdateClick},
        {&btnInfo, "btnInfo", "Show Program Information", &TMainForm::btnInfoClick},
    };
    for (int i = 0; i < 5; ++i) {
        TPictureButton& b = Add<TPictureButton>(0, 6, 48, 48);
        b.Name = tools[i].name;
        b.HandCursor = true;
        HBITMAP states[4];
        for (int s = 0; s < 4; ++s) {
            pictures_.push_back(LoadBitmapResource(Application().Instance, IDB_TOOLBAR + 4 * i + s));
            states[s] = pictures_.back().get();
        }
        b.SetPictures(states[0], states[1], states[2], states[3]);
        b.OnClick = [this, click = tools[i].click] { (this->*click)(); };
        AddHint(b, tools[i].hint);
        *tools[i].button = &b;
    }
}

void TMainForm::BuildPages() {
    const RECT client = ClientRect();
    Notebook.Create(Handle(), kNotebookLeft, kNotebookTop, client.right - kNotebookLeft - 6,
                    client.bottom - kNotebookTop - 6);
    StatusPage = &Notebook.AddPage<TStatusPage>("Status");
    ScanNowPage = &Notebook.AddPage<TScanPage>("ScanNow");
    MonitorPage = &Notebook.AddPage<TMonitorPage>("ActiveMonitoring");
    QuarantinePage = &Notebook.AddPage<TQuarantinePage>("Quarantine");
    SettingsPage = &Notebook.AddPage<TSettingsPage>("Settings");
    DetailsPage = &Notebook.AddPage<TDetailsPage>("Details");
    ScanningPage = &Notebook.AddPage<TScanningPage>("Scanning");
    ReportPage = &Notebook.AddPage<TReportPage>("Report");
    HijackPage = &Notebook.AddPage<THijackPage>("Hijack");
    CheckPage = &Notebook.AddPage<TCheckPage>("Check");
    HistoryPage = &Notebook.AddPage<THistoryPage>("History");
    for (int i = 0; i < Notebook.PageCount(); ++i) static_cast<TPage&>(Notebook.Page(i)).Build();

    StatusPage->lblDetails->OnClick = [this] { lblDetailsClick(); };
    StatusPage->lblOpenQuarantine->OnClick = [this] { btnQuarantineClick(); };
    StatusPage->lblShowHistory->OnClick = [this] { lblHistoryClick(); };
    HistoryPage->btnBack->OnClick = [this] { StatusBtnClick(); };
    StatusPage->lblCheckUpdates->OnClick = [this] { btnUpdateClick(); };
    WireSubsystems();

    Notebook.OnPageChanged = [this] { NotebookPageChanged(); };
    Notebook.SetPageIndex(pgStatus);
}

void TMainForm::WireSubsystems() {
    TOptionControls stored;
    stored.chkStartup = SettingsPage->chkStartup;
    stored.chkAutoStartMonitor = SettingsPage->chkAutoStartMonitor;
    stored.chkMinimize = SettingsPage->chkMinimize;
    stored.chkQuarantine = SettingsPage->chkQuarantine;
    stored.comboSpeed = SettingsPage->comboSpeed;
    stored.chkAutoTerminate = SettingsPage->chkAutoTerminate;
    stored.chkDeepScanReg = SettingsPage->chkDeepScanReg;
    stored.chkDisableActiveX = HijackPage->chkDisableActiveX;
    stored.chkEnableMonitor = HijackPage->chkEnableMonitor;
    stored.Homepage = HijackPage->Homepage;
    stored.chkPopupBlocker = HijackPage->chkPopupBlocker;
    settings_.Setup(Handle(), options_.programDir + kSettingsFileName, stored);
    SettingsPage->chkStartup->OnClick = [this] { settings_.chkStartupClick(); };
    schedule_.Setup(Handle(), *SettingsPage,
                    options_.programPath.empty() ? ExecutablePath() : options_.programPath, options_.programDir);

    monitor_.Setup(Handle(), *MonitorPage);
    StatusPage->lblEnableDisable->OnClick = [this] { monitor_.lblAMEnableClick(); };
    SettingsPage->comboSpeed->OnChange = [this] { ApplyMonitorSpeed(); };

    scan_.Setup(Handle(), *ScanNowPage, *ScanningPage, *ReportPage);
    SettingsPage->btnRemoveIgnored->OnClick = [this] { btnRemoveIgnoredClick(); };

    quarantine_.Setup(*QuarantinePage, Handle());
    ReportPage->btnRepair->OnClick = [this] {
        repair_.btnRepairClick(Handle(), scan_.Findings());
    };
    ReportPage->btnCancel->OnClick = [this] { repair_.btnCancelClick(Handle()); };

    hijack_.Setup(*HijackPage);
    check_.Setup(Handle(), *CheckPage);
    ScanNowPage->btnCheck->OnClick = [this] { CheckBtnClick(); };
    popups_.Setup(*this, options_.watchBrowserWindows);
}

void TMainForm::ApplyMonitorSpeed() {
    const TComboBox& speed = *SettingsPage->comboSpeed;
    monitor_.comboSpeedChange(speed.ItemIndex(), speed.ItemText(speed.ItemIndex()));
}

// ---- what the subsystems report

void TMainForm::ShowStatistics() {
    const TStatistics& stats = settings_.Stats;
    StatusPage->lblTotalScans->SetCaption(FormatCount(stats.TotalScans));
    StatusPage->lblObjectsRemoved->SetCaption(FormatCount(stats.ObjectsRemoved));
    StatusPage->lblObjectsQuarantined->SetCaption(FormatCount(stats.ObjectsQuarantined));
    StatusPage->lblLastSystemScan->SetCaption(stats.HasLastScan() ? FormatDateTime(stats.LastScan) : "Never");
}

void TMainForm::ShowExclusions() {
    TComboBox& list = *SettingsPage->comboIgnored;
    list.Clear();
    for (const TExclusion& e : exclusions_.Items())
        list.AddItem(std::string(KindText(e.kind)) + ": " + e.where);
    const bool any = !exclusions_.Items().empty();
    if (any) list.SetItemIndex(0);
    list.SetEnabled(any);
    SettingsPage->btnRemoveIgnored->SetEnabled(any);
}

void TMainForm::btnRemoveIgnoredClick() {
    const int index = SettingsPage->comboIgnored->ItemIndex();
    if (index < 0 || static_cast<size_t>(index) >= exclusions_.Items().size()) return;
    exclusions_.Remove(static_cast<size_t>(index));
    if (!exclusions_.Save()) {
        exclusions_.Load();
        Application().MessageBox(Handle(),
                                 "The list of exclusions could not be written to \"" + exclusions_.Path() + "\".",
                                 "Warning", MB_OK | MB_ICONWARNING);
    }
    ShowExclusions();
}

TReportHeading TMainForm::HeadingAt(double when) {
    TReportHeading heading = startup_.Heading(when);
    startup_.DescribeDatabase(heading, database_);
    return heading;
}

TReportHeading TMainForm::ReportHeading() { return HeadingAt(settings_.Stats.LastScan); }

TCheckLogHeading TMainForm::CheckLogHeading() {
    const TReportHeading report = HeadingAt(NowDateTime());
    TCheckLogHeading heading;
    heading.when = report.when;
    heading.programVersion = report.programVersion;
    heading.databaseText = databaseUnusable_ ? kNoDatabaseLine : DatabaseLine(report);
    return heading;
}

void TMainForm::MonitorStateChanged(bool on) {
    // "Loaded" reads as the database's state too: never over one that
    // recognises nothing.
    const bool blind = on && databaseUnusable_;
    StatusPage->lblAMStatus->SetColor(on && !blind ? clGreen : clRed);
    StatusPage->lblAMStatus->SetCaption(blind ? kMonitorBlindStatus : on ? "Loaded" : "Not loaded");
    StatusPage->lblEnableDisable->SetCaption(on ? "Disable" : "Enable");
}

// ---- what the scan asks

void TMainForm::ShowPage(Page page) {
    switch (page) {
        case Page::Scanning: ShowPage(pgScanning, "Scanning..."); break;
        case Page::Report: ShowPage(pgReport, "Report"); break;
        case Page::Status: StatusBtnClick(); break;
    }
}

void TMainForm::SettleMonitorTimer() {
    if (!monitor_.IsOn())
        monitor_.ProcessTimer.Stop();
    else if (!monitor_.ProcessTimer.Enabled())
        monitor_.ProcessTimer.Start();
}

void TMainForm::DisableNavigation() { SetNavigationEnabled(false); }
void TMainForm::EnableNavigation() { SetNavigationEnabled(true); }

void TMainForm::SetNavigationEnabled(bool enabled) {
    for (TLabel* link : PageLinks()) link->SetEnabled(enabled);
    for (TPictureButton* button : {btnScan, btnSettings, btnQuarantine, btnUpdate, btnInfo})
        button->SetEnabled(enabled);
}

// ---- start-up and shutdown

void TMainForm::FormCreate() {
    // Before anything reads the files.
    startup_.SettleFiles(true);
    startup_.ReadExclusions(exclusions_);
    ShowExclusions();

    const std::string dataPath = options_.programDir + kReferenceFileName;
    if (IsFile(dataPath)) lblLastUpdate->SetCaption(FileDateText(dataPath));

    // The registry monitors of the start page and the Internet zone start
    // here, before the splash, and run to the end of the program.
    hijack_.StartMonitors(Handle());
    // The autostart guard's too, knowing what starts with Windows now.
    checkBaseline_.Load();
    autostart_.StartMonitors(Handle());

    // The statistics and the database are read while the splash shows: a
    // large database takes no time of its own on top of the picture's. A
    // load that fails says so once the picture is gone.
    std::string loadFailure;
    bool loadFailed = false;
    {
        TSplashForm splash(options_.splashMilliseconds);
        splash.Work = [&] {
            try {
                settings_.LoadStatistics();
            } catch (...) {
                // Unreadable statistics leave what was read so far.
            }
            // The counters show what was read even when LastScan could not be.
            ShowStatistics();
            database_.Clear();
            try {
                LoadDatabase();
            } catch (const std::exception& e) {
                loadFailed = true;
                loadFailure = e.what();
                databaseUnusable_ = loadFailure;
            } catch (...) {
                loadFailed = true;
            }
        };
        splash.Create(Handle());
        splash.ShowModal();
    }
    if (loadFailed) {
        // Ends the creation steps: no quarantine list, no update question.
        Application().ShowFailure(loadFailure);
        return;
    }

    quarantine_.LoadQuarantine();  // swallows its own failures

    if (Application().MessageBox(
            Handle(), "You should update your spyware definitions regularly. Would you like to do this now?",
            "Update", MB_YESNO | MB_ICONQUESTION) == IDYES)
        btnUpdateClick();
}

void TMainForm::LoadDatabase() {
    LoadReport report;
    auto publish = [&] {
        StatusPage->lblRefStatus->SetCaption(report.refStatus);
        StatusPage->lblFileStatus->SetCaption(report.fileStatus);
        StatusPage->lblFileStatus->SetColor(!report.statusOk ? clRed : report.statusWarning ? clWarning : clGreen);
        databaseStatusOk_ = report.statusOk;  // false for a database not loaded, too
        DetailsPage->DetailsMemo->SetLines(report.details);
        const TDatabaseVersion& version = report.version;
        StatusPage->lblDatabaseVersion->SetCaption(
            version.Valid() ? version.NumberAndDate()
            : version.state == TDatabaseVersion::State::None ? "None"
                                                              : "Cannot be read");
    };
    try {
        startup_.LoadDatabase(database_, report, Application().Pump());
    } catch (...) {
        // The Details text keeps the lines written before the failure.
        DetailsPage->DetailsMemo->SetLines(report.details);
        throw;
    }
    publish();
    databaseUnusable_ = UnusableReason(report, database_);
    recognizer_.DatabaseChanged();
}

void TMainForm::Show() {
    if (!shown_) {
        shown_ = true;
        hijack_.SetApplyingStoredSettings(true);
        settings_.LoadSettings();
        hijack_.SetApplyingStoredSettings(false);
        // The timer runs at the pace the restored entry shows.
        ApplyMonitorSpeed();
        FormShow();
    }
    ShowWindow(Handle(), SW_SHOW);
    UpdateWindow(Handle());
}

void TMainForm::FormShow() {
    if (settings_.Current().AutoStartMonitor) monitor_.RunMonitorPass();
    settings_.ReflectStartupEntry();
    settings_.chkStartupClick();
    if (settings_.Current().HomepageGuard) lblHP->SetCaption("Enabled");
    // With the options applied: what changed since the start is asked
    // about now, and every change from here on.
    autostart_.Activate();
}

void TMainForm::Closing() { settings_.SaveSettings(); }

void TMainForm::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // A scan still running (the close came through its message pump)
    // unwinds as soon as this returns.
    scan_.Abandon();
    monitor_.ProcessTimer.Stop();
    if (Application().MainForm == Handle()) {
        Application().MainForm = nullptr;
        Application().OnMinimize = nullptr;
        Application().OnRestore = nullptr;
    }
    try {
        if (!settings_.SettingsSaved()) settings_.SaveSettings();
    } catch (...) {
    }
    hijack_.StopMonitors();  // steps 1 and 2: asked, not waited for
    autostart_.StopMonitors();
    try {
        settings_.SaveStatistics();
    } catch (...) {
    }
    // The tables go with the window object, not here: a scan, a monitor
    // pass or the quarantine's start-up lookups below this handler on the
    // stack (the close came through their message pump) still read them.
}

const TMainForm::MessageRoute TMainForm::kMessageRoutes[] = {
    {WM_TIMER, &TMainForm::WMTimer},
    {WM_TRAYICON, &TMainForm::WMTrayIcon},
    {WM_SYSCOMMAND, &TMainForm::WMSysCommand},
    {WM_SIZE, &TMainForm::WMSize},
    {WM_DESTROY, &TMainForm::WMDestroy},
    {WM_REGMONITORCHANGE, &TMainForm::WMRegMonitorChange},
    {WM_FOLDERCHANGE, &TMainForm::WMFolderChange},
};

LRESULT TMainForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    for (const MessageRoute& route : kMessageRoutes) {
        if (route.message != msg) continue;
        LRESULT result = 0;
        if ((this->*route.handler)(wParam, lParam, result)) return result;
        break;
    }
    // A restarted shell's broadcast has a number known only at run time.
    settings_.TrayIcon().HandleMessage(msg, wParam, lParam);
    return TForm::HandleMessage(msg, wParam, lParam);
}

bool TMainForm::WMTimer(WPARAM wParam, LPARAM, LRESULT&) {
    return monitor_.ProcessTimer.HandleMessage(WM_TIMER, wParam);
}

bool TMainForm::WMTrayIcon(WPARAM wParam, LPARAM lParam, LRESULT&) {
    return settings_.TrayIcon().HandleMessage(WM_TRAYICON, wParam, lParam);
}

bool TMainForm::WMSysCommand(WPARAM wParam, LPARAM, LRESULT&) {
    if ((wParam & 0xFFF0) != SC_MINIMIZE || !Application().Handle()) return false;
    Application().Minimize();
    return true;
}

bool TMainForm::WMSize(WPARAM wParam, LPARAM, LRESULT&) {
    // Without an application window the main window minimises itself.
    if (Application().Handle()) return false;
    if (wParam == SIZE_MINIMIZED && !minimized_) {
        minimized_ = true;
        settings_.AppEvents1Minimize();
    } else if (wParam != SIZE_MINIMIZED && minimized_) {
        minimized_ = false;
        settings_.AppEvents1Restore();
    }
    return false;
}

bool TMainForm::WMRegMonitorChange(WPARAM wParam, LPARAM lParam, LRESULT&) {
    if (!autostart_.WMRegMonitorChange(reinterpret_cast<HKEY>(wParam), reinterpret_cast<const char*>(lParam)))
        hijack_.WMRegMonitorChange();
    return true;
}

bool TMainForm::WMFolderChange(WPARAM, LPARAM, LRESULT&) {
    autostart_.WMFolderChange();
    return true;
}

bool TMainForm::WMDestroy(WPARAM, LPARAM, LRESULT&) {
    FormDestroy();
    if (options_.endsProgram) PostQuitMessage(0);
    return false;
}

// ---- painting and layout

void TMainForm::PaintBackground(HDC dc, const RECT& client) {
    TContainer::PaintBackground(dc, client);
    FillVerticalGradient(dc, {0, 0, client.right, kHeaderHeight}, RGB(0x0F, 0x25, 0x47), RGB(0x1B, 0x3A, 0x6B));
    RECT side{0, kHeaderHeight, kSideWidth, client.bottom};
    FillRect(dc, &side, UniqueBrush(CreateSolidBrush(clPanelBack)).get());
    RECT edge{kSideWidth, kHeaderHeight, kSideWidth + 1, client.bottom};
    FillRect(dc, &edge, UniqueBrush(CreateSolidBrush(RGB(196, 208, 226))).get());
}

void TMainForm::Resized(int width, int height) {
    if (Notebook.Handle())
        Notebook.SetBounds(kNotebookLeft, kNotebookTop, width - kNotebookLeft - 6,
                           height - kNotebookTop - 6);
    FormResize();
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TMainForm::FormResize() {
    if (!btnScan) return;
    RECT window;
    GetWindowRect(Handle(), &window);
    const int w = window.right - window.left;
    TPictureButton* buttons[] = {btnScan, btnSettings, btnQuarantine, btnUpdate, btnInfo};
    for (int i = 0; i < 5; ++i)
        buttons[i]->SetBounds(w - kToolbarOffsets[i], buttons[i]->Top(), buttons[i]->Width(),
                              buttons[i]->Height());
}

// ---- navigation

void TMainForm::ShowPage(int index, const std::string& status) {
    lblStatus->SetCaption(status);
    Notebook.SetPageIndex(index);
}

void TMainForm::StatusBtnClick() {
    ShowDatabaseAge();
    ShowPage(pgStatus, "Welcome to Tarnwick");
}

// The program may stay open for weeks, in the tray: the reminder turns into
// the age on the day it falls due, not only at the next start. A status the
// load set for a worse reason (not loaded, not signed) stays.
void TMainForm::ShowDatabaseAge() {
    if (!databaseStatusOk_) return;
    const std::string age = AgeWarning(database_.Version, NowDateTime());
    if (age.empty()) return;
    StatusPage->lblFileStatus->SetCaption(age);
    StatusPage->lblFileStatus->SetColor(clWarning);
}
void TMainForm::ScanBtnClick() { ShowPage(pgScanNow, "Scan Computer"); }
void TMainForm::ActiveBtnClick() { ShowPage(pgActiveMonitoring, "Memory Monitor"); }
void TMainForm::btnQuarantineClick() { ShowPage(pgQuarantine, "Quarantined Items"); }
void TMainForm::btnSettingsClick() { ShowPage(pgSettings, "Program Settings"); }
void TMainForm::lblDetailsClick() { ShowPage(pgDetails, "Database Details"); }
void TMainForm::HijackBtnClick() { ShowPage(pgHijack, "Hijack Protection"); }

void TMainForm::CheckBtnClick() {
    ShowPage(pgCheck, "System Check");
    check_.RunCheck();
}

std::optional<std::string> TMainForm::DatabaseUnusable() { return databaseUnusable_; }

void TMainForm::ProcessesEnded(const std::vector<TEndedProcess>& ended) {
    std::vector<std::pair<std::string, std::string>> events;
    const TEndedProcess* first = nullptr;  // the first the monitor ended by itself
    int count = 0;
    for (const TEndedProcess& e : ended) {
        const char* what = !e.ended ? history::kProcessNotEnded : e.byUser ? history::kProcessTerminated
                                                                            : history::kProcessEnded;
        events.emplace_back(what, e.path + " (" + e.description + ")");
        if (!e.ended || e.byUser) continue;
        if (!first) first = &e;
        ++count;
    }
    RecordHistory(ProgramDir(), events);
    if (!first) return;
    // The row says it too, but the user is rarely looking at the list.
    if (count == 1)
        settings_.TrayIcon().ShowBalloon("Tarnwick ended a malicious program", first->path + "\n" + first->description);
    else
        settings_.TrayIcon().ShowBalloon("Tarnwick ended " + FormatCount(count) + " malicious programs",
                                         "The first: " + first->path + "\n" + first->description);
}

void TMainForm::GuardPutBack(const char* what, const std::string& detail) {
    RecordHistory(ProgramDir(), what, detail);
}

void TMainForm::AutostartRemoved(const std::string& description) {
    RecordHistory(ProgramDir(), history::kAutostartRemoved, description);
}
void TMainForm::lblHistoryClick() {
    HistoryPage->ShowEvents(ReadHistory(ProgramDir()));
    ShowPage(pgHistory, "History");
}

void TMainForm::OpenLiveUpdate() { btnUpdateClick(); }

void TMainForm::btnUpdateClick() {
    TUpdateForm update(options_.programDir, options_.updateHost);
    update.Create(Handle());
    update.ShowModal();
}

void TMainForm::btnInfoClick() {
    TAboutForm about(options_.website);
    about.Create(Handle());
    about.ShowModal();
}

void TMainForm::HelpBtnClick() {
    Application().shell().Open(Handle(), options_.programDir + "Tarnwick.chm", "");
}

void TMainForm::lbl_WebsiteClick() { Application().shell().Open(Handle(), options_.website, ""); }

TLabel* TMainForm::LinkOfPage(int index) const {
    switch (index) {
        case pgStatus:
        case pgHistory: return lbl_Status;
        case pgScanNow:
        case pgScanning:
        case pgReport:
        case pgCheck: return lbl_Scan;
        case pgActiveMonitoring: return lbl_Monitor;
        case pgQuarantine: return lbl_Quarantine;
        case pgSettings: return lbl_Settings;
        case pgDetails: return lbl_Database;
        case pgHijack: return lbl_Hijack;
        default: return nullptr;
    }
}

void TMainForm::NotebookPageChanged() {
    // The scheduler may have been changed from outside since the last look.
    if (Notebook.PageIndex() == pgSettings) schedule_.Show();
    if (!lbl_Status) return;
    for (TLabel* link : PageLinks()) {
        link->SetColor(clBlue);
        link->SetUnderline(false);
    }
    if (TLabel* link = LinkOfPage(Notebook.PageIndex())) {
        link->SetColor(clMaroon);
        link->SetUnderline(true);
    }
}

// The link of the page shown keeps its maroon under the mouse.
void TMainForm::lbl_StatusMouseEnter(TLabel& link) {
    if (&link == LinkOfPage(Notebook.PageIndex())) return;
    link.SetColor(clRed);
    link.SetUnderline(true);
}

void TMainForm::lbl_StatusMouseLeave(TLabel& link) {
    if (&link == LinkOfPage(Notebook.PageIndex())) return;
    link.SetColor(clBlue);
    link.SetUnderline(false);
}

}  // namespace tw
