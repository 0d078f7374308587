#include "app/MainForm.h"

#include "app/AboutForm.h"
#include "app/SplashForm.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "refdb/Crypt.h"
#include "ui/Application.h"
#include "update/UpdateForm.h"
#include "win/Messages.h"
#include "resource.h"

namespace tw {

namespace {

constexpr int kHeaderHeight = 60;
constexpr int kSideWidth = 136;
constexpr int kNotebookLeft = 144;
constexpr int kNotebookTop = 108;

// Where the toolbar buttons stand, from the window's right edge.
constexpr int kToolbarOffsets[] = {302, 241, 181, 125, 67};

// The file's last change in local time, in the locale's form; empty when
// the file cannot be found.
std::string FileDateText(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st))
        return {};
    return FormatDateTime(EncodeDateTime({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                                          st.wSecond, 0}));
}

}  // namespace

TMainForm::TMainForm(MainFormOptions options) : options_(std::move(options)) {}

TMainForm::~TMainForm() {
    if (Handle()) DestroyWindow(Handle());
    for (HBITMAP b : pictures_) DeleteObject(b);
}

std::vector<TLabel*> TMainForm::PageLinks() const {
    return {lbl_Status, lbl_Scan, lbl_Settings, lbl_Monitor, lbl_Quarantine, lbl_LiveUpdate,
            lbl_Hijack, lbl_Database};
}

std::vector<TLabel*> TMainForm::SideLinks() const {
    return {lbl_Status, lbl_Scan, lbl_Monitor, lbl_Quarantine, lbl_Settings, lbl_LiveUpdate,
            lbl_Hijack, lbl_Database, lbl_Website, lbl_Help};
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
    HBITMAP logoBitmap = static_cast<HBITMAP>(LoadImageA(Application().Instance, MAKEINTRESOURCEA(IDB_LOGO),
                                                         IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (logoBitmap) {
        pictures_.push_back(logoBitmap);
        BITMAP bm{};
        GetObject(logoBitmap, sizeof bm, &bm);
        logo.SetBounds(10, (kHeaderHeight - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight);
        logo.SetBitmap(logoBitmap);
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
            states[s] = static_cast<HBITMAP>(LoadImageA(Application().Instance,
                                                        MAKEINTRESOURCEA(IDB_TOOLBAR + 4 * i + s),
                                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
            if (states[s]) pictures_.push_back(states[s]);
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
    for (int i = 0; i < Notebook.PageCount(); ++i) static_cast<TPage&>(Notebook.Page(i)).Build();

    StatusPage->lblDetails->OnClick = [this] { lblDetailsClick(); };
    StatusPage->lblOpenQuarantine->OnClick = [this] { btnQuarantineClick(); };
    StatusPage->lblCheckUpdates->OnClick = [this] { btnUpdateClick(); };
    SettingsPage->chkStartup->OnClick = [this] { Options.chkStartupClick(); };
    Monitor.Setup();
    Hijack = std::make_unique<THijackGuard>(*HijackPage);
    Hijack->Setup();
    Hijack->OnHomepageGuardChanged = [this](bool on) { lblHP->SetCaption(on ? "Enabled" : "Disabled"); };
    Popups = std::make_unique<TPopupBlocker>(*HijackPage->chkPopupBlocker);
    Popups->Setup();

    Notebook.OnPageChanged = [this] { NotebookPageChanged(); };
    Notebook.SetPageIndex(pgStatus);
}

// ---- start-up and shutdown

void TMainForm::FormCreate() {
    const std::string dataPath = options_.programDir + "Reference.dat";
    if (IsFile(dataPath)) lblLastUpdate->SetCaption(FileDateText(dataPath));

    // The registry monitors of the start page and the Internet zone start
    // here, before the splash, and run to the end of the program.
    Hijack->StartMonitors(Handle());

    {
        TSplashForm splash(options_.splashMilliseconds);
        splash.Create(Handle());
        splash.ShowModal();
    }

    Options.Setup(options_.programDir + "Tarnwick.ini");
    try {
        Options.LoadStatistics();
    } catch (...) {
        // Unreadable statistics leave what was shown so far.
    }

    Database.Clear();
    PendingFolders.clear();
    try {
        LoadDatabase();
    } catch (const std::exception& e) {
        // Ends the creation steps: no quarantine list, no update question.
        Application().ShowFailure(e.what());
        return;
    }

    // The quarantine list is built here from Quarantine.ini; a failure is
    // swallowed.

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
        StatusPage->lblFileStatus->SetColor(report.statusOk ? clGreen : clRed);
        DetailsPage->DetailsMemo->SetLines(report.details);
    };
    try {
        LoadReferenceDatabase(options_.programDir, DatabaseKey(), Database, report,
                              Application().Pump());
    } catch (...) {
        // The Details text keeps the lines written before the failure.
        DetailsPage->DetailsMemo->SetLines(report.details);
        throw;
    }
    publish();
}

void TMainForm::Show() {
    if (!shown_) {
        shown_ = true;
        Hijack->SetApplyingStoredSettings(true);
        Options.LoadSettings();
        Hijack->SetApplyingStoredSettings(false);
        Monitor.ApplyStoredSpeed();
        FormShow();
    }
    ShowWindow(Handle(), SW_SHOW);
    UpdateWindow(Handle());
}

void TMainForm::FormShow() {
    if (SettingsPage->chkAutoStartMonitor->Checked()) Monitor.RunMonitorPass();
    Options.ReflectStartupEntry();
    Options.chkStartupClick();
    if (Hijack->HomepageGuardOn()) lblHP->SetCaption("Enabled");
}

void TMainForm::Closing() { Options.SaveSettings(); }

void TMainForm::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    Monitor.ProcessTimer.Stop();
    if (Application().MainForm == Handle()) {
        Application().MainForm = nullptr;
        Application().OnMinimize = nullptr;
        Application().OnRestore = nullptr;
    }
    try {
        if (!Options.SettingsSaved()) Options.SaveSettings();
    } catch (...) {
    }
    Hijack->StopMonitors();  // destroy steps 1 and 2, without waiting
    try {
        Options.SaveStatistics();
    } catch (...) {
    }
    Database.Clear();
    PendingFolders.clear();
}

LRESULT TMainForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Options.TrayIcon().HandleMessage(msg, wParam, lParam)) return 0;
    if (Monitor.ProcessTimer.HandleMessage(msg, wParam)) return 0;
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE && Application().Handle()) {
        Application().Minimize();
        return 0;
    }
    if (msg == WM_SIZE && !Application().Handle()) {
        // Without an application window the main window minimises itself.
        if (wParam == SIZE_MINIMIZED && !minimized_) {
            minimized_ = true;
            Options.AppEvents1Minimize();
        } else if (wParam != SIZE_MINIMIZED && minimized_) {
            minimized_ = false;
            Options.AppEvents1Restore();
        }
    }
    if (msg == WM_REGMONITORCHANGE) {
        Hijack->WMRegMonitorChange();
        return 0;
    }
    if (msg == WM_DESTROY) {
        FormDestroy();
        if (options_.endsProgram) PostQuitMessage(0);
    }
    return TForm::HandleMessage(msg, wParam, lParam);
}

// ---- painting and layout

void TMainForm::PaintBackground(HDC dc, const RECT& client) {
    TContainer::PaintBackground(dc, client);
    TRIVERTEX v[2] = {{0, 0, 0x0F00, 0x2500, 0x4700, 0xFF00},
                      {client.right, kHeaderHeight, 0x1B00, 0x3A00, 0x6B00, 0xFF00}};
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
    RECT side{0, kHeaderHeight, kSideWidth, client.bottom};
    HBRUSH panel = CreateSolidBrush(clPanelBack);
    FillRect(dc, &side, panel);
    DeleteObject(panel);
    RECT edge{kSideWidth, kHeaderHeight, kSideWidth + 1, client.bottom};
    HBRUSH line = CreateSolidBrush(RGB(196, 208, 226));
    FillRect(dc, &edge, line);
    DeleteObject(line);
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

void TMainForm::StatusBtnClick() { ShowPage(pgStatus, "Welcome to Tarnwick"); }
void TMainForm::ScanBtnClick() { ShowPage(pgScanNow, "Scan Computer"); }
void TMainForm::ActiveBtnClick() { ShowPage(pgActiveMonitoring, "Memory Monitor"); }
void TMainForm::btnQuarantineClick() { ShowPage(pgQuarantine, "Quarantined Items"); }
void TMainForm::btnSettingsClick() { ShowPage(pgSettings, "Program Settings"); }
void TMainForm::lblDetailsClick() { ShowPage(pgDetails, "Database Details"); }
void TMainForm::HijackBtnClick() { ShowPage(Notebook.PageCount() - 1, "Hijack Protection"); }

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
        case pgStatus: return lbl_Status;
        case pgScanNow:
        case pgScanning:
        case pgReport: return lbl_Scan;
        case pgActiveMonitoring: return lbl_Monitor;
        case pgQuarantine: return lbl_Quarantine;
        case pgSettings: return lbl_Settings;
        case pgDetails: return lbl_Database;
        case pgHijack: return lbl_Hijack;
        default: return nullptr;
    }
}

void TMainForm::NotebookPageChanged() {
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

void TMainForm::lbl_StatusMouseEnter(TLabel& link) {
    if (link.Color() == clMaroon) return;
    link.SetColor(clRed);
    link.SetUnderline(true);
}

void TMainForm::lbl_StatusMouseLeave(TLabel& link) {
    if (link.Color() == clMaroon) return;
    link.SetColor(clBlue);
    link.SetUnderline(false);
}

}  // namespace tw
