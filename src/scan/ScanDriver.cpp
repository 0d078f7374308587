// The scan's order and state: Next, the process phase, the file phase's
// folders, the end step, and the button that is Stop, Report or Finish.
// The cookie phase and the file check are in FileScan.cpp, the registry
// phase in RegistryScan.cpp.
#include "scan/ScanDriver.h"

#include "base/Locale.h"
#include "base/Text.h"
#include "refdb/Lookup.h"
#include "ui/Application.h"

namespace tw {

namespace {

const char* CaptionOf(StopButtonAction action) {
    switch (action) {
        case StopButtonAction::Report: return "Report";
        case StopButtonAction::Finish: return "Finish";
        default: return "Stop";
    }
}

}  // namespace

std::string GetWindowsDir() {
    char buffer[256] = "";
    const UINT n = GetWindowsDirectoryA(buffer, 255);
    if (n == 0 || n >= 255) return {};
    return buffer;
}

bool IsFixedDrive(char letter) {
    const char lower = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    const char root[] = {lower, ':', '\\', 0};
    return GetDriveTypeA(root) == DRIVE_FIXED;
}

TScanDriver::TScanDriver(const ReferenceDatabase& database, std::string programDir,
                         std::function<TSettings()> settings, TStatistics& statistics, TScanHost& host)
    : database_(database),
      programDir_(std::move(programDir)),
      quarantineDir_(programDir_ + "Quarantine\\"),
      settings_(std::move(settings)),
      statistics_(statistics),
      host_(host) {
    RecurseDir.OnFileFound = [this](const std::string& path) { RecurseDirFileFound(path); };
    RecurseDir.OnEnd = [this] { RecurseDirEnd(); };
    registryWalk_.Stopped = [this] { return StopRequested; };
    registryWalk_.ProcessMessages = [this] { ProcessMessages(); };
    registryWalk_.OnKey = [this](HKEY root, const std::string& path, const std::string& name) {
        CheckRegistryKey(root, path, name);
    };
    FolderDialog.Title = "Choose the drive or folder to scan:";
}

TScanDriver::~TScanDriver() = default;

void TScanDriver::Increase(int32_t& counter) { CountOne(counter); }

void TScanDriver::Setup(HWND owner, TScanPage& scan, TScanningPage& scanning, TReportPage& report) {
    owner_ = owner;
    scanPage_ = &scan;
    scanningPage_ = &scanning;
    reportPage_ = &report;
    scan.btnNext->OnClick = [this] { btnNextClick(); };
    scan.lblSelect->OnClick = [this] { lblSelectClick(); };
    scanning.btnStop->OnClick = [this] { btnStopClick(); };
}

const SignatureLookup& TScanDriver::Lookup() {
    if (!lookup_)
        lookup_ = std::make_unique<SignatureLookup>(database_, PlatformFileProbe(), [this] { ProcessMessages(); });
    return *lookup_;
}

const TCookieMatcher& TScanDriver::CookieMatcher() {
    if (!cookieMatcher_) cookieMatcher_ = std::make_unique<TCookieMatcher>(database_.CookieTable.Keys);
    return *cookieMatcher_;
}

// ---- messages and the counters on the page

void TScanDriver::ProcessMessages() {
    // Nothing is painted between two looks, so the labels are brought up
    // to date only when a look is due, and then ten times a second: a
    // person reads them no faster, and a page painted at every look would
    // cost the walk as much as the walk itself.
    if (!Application().LookIsDue()) return;
    const DWORD now = GetTickCount();
    if (now - progressShownAt_ >= kProgressIntervalMs) {
        ShowProgress();
        progressShownAt_ = now;
    }
    Application().ProcessMessages();
}

void TScanDriver::ShowProgress() {
    TScanningPage& page = *scanningPage_;
    const std::pair<TLabel*, int32_t> shown[] = {
        {page.lblRP, counters_.RunningProcesses},     {page.lblOS, counters_.ObjectsScanned},
        {page.lblOR, counters_.ObjectsRecognized},    {page.lblNO, counters_.NewObjects},
        {page.lblFI, counters_.FilesIdentified},      {page.lblPI, counters_.ProcessesIdentified},
        {page.lblRI, counters_.RegistryKeysIdentified}};
    for (const auto& [label, value] : shown) label->SetCaption(FormatCount(value));
    page.lblCurrentFile->SetCaption(currentItem_);
}

void TScanDriver::ShowItem(const std::string& text) {
    currentItem_ = text;
    scanningPage_->lblCurrentFile->SetCaption(text);
}

void TScanDriver::ResetScanCounters() {
    TScanningPage& page = *scanningPage_;
    counters_ = TScanCounters{};
    for (TLabel* label : {page.lblRP, page.lblOS, page.lblOR, page.lblNO, page.lblFI, page.lblPI, page.lblRI})
        label->SetCaption("0");
    foundSomething_ = false;
    page.lblNO->SetColor(clNavy);
    page.Label25->SetColor(clNavy);
    page.imgOK->SetVisible(false);
}

void TScanDriver::Found(TFinding finding) {
    if (finding.kind == TFindingKind::File || finding.kind == TFindingKind::Cookie) {
        if (!reportedPaths_.insert(UpperCaseAscii(finding.path)).second) return;
    }
    TScanningPage& page = *scanningPage_;
    // A file that could not be read to check is listed, but it is not known
    // to be the pest: no counter claims it.
    if (!finding.unchecked) {
        Increase(counters_.ObjectsRecognized);
        Increase(counters_.NewObjects);
        switch (finding.kind) {
            case TFindingKind::Process: Increase(counters_.ProcessesIdentified); break;
            case TFindingKind::Cookie:
            case TFindingKind::File: Increase(counters_.FilesIdentified); break;
            case TFindingKind::RegistryKey: Increase(counters_.RegistryKeysIdentified); break;
        }
        page.lblNO->SetColor(clRed);
        // A cookie leaves the caption beside the number as it was.
        if (finding.kind != TFindingKind::Cookie) page.Label25->SetColor(clRed);
    }
    foundSomething_ = true;
    const TReportRow row = RowOf(finding);
    reportPage_->Report->AddRow(row.Filename, {row.Location, row.Description});
    findings_.push_back(std::move(finding));
    ShowProgress();
}

std::vector<TReportRow> TScanDriver::Rows() const {
    std::vector<TReportRow> rows;
    rows.reserve(findings_.size());
    for (const TFinding& f : findings_) rows.push_back(RowOf(f));
    return rows;
}

void TScanDriver::SetStopButton(StopButtonAction action) {
    stopButton_ = action;
    scanningPage_->btnStop->SetCaption(CaptionOf(action));
}

void TScanDriver::Phase(ScanPhase phase) {
    if (OnPhase) OnPhase(phase);
}

// ---- the scan

void TScanDriver::btnNextClick() {
    // Next is on a page a running scan does not show; never start a scan
    // inside another.
    if (state_ == ScanState::Scanning || state_ == ScanState::Stopping) return;
    TScanPage& page = *scanPage_;
    if (page.chkSelect->Checked() && ScanFolder.empty()) {
        Application().MessageBox(owner_,
                                 "You must select a path first! Press the \"Select\" link to choose the path to scan.",
                                 "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    if (page.chkQuick->Checked()) ScanFolder = GetWindowsDir();
    host_.DisableNavigation();
    Increase(statistics_.TotalScans);
    statistics_.LastScan = NowDateTime();
    host_.StatisticsChanged();
    host_.ShowPage(TScanHost::Page::Scanning);
    state_ = ScanState::Scanning;
    ResetScanCounters();
    ShowItem("Scanning processes in memory...");
    try {
        ScanProcesses();
        Phase(ScanPhase::Cookies);
        ScanCookies();
        StartFilePhase();
    } catch (...) {
        // Whatever failed is shown by the click's dispatcher; the scan must
        // not stay half-run with the navigation off and Stop dead.
        if (state_ == ScanState::Scanning || state_ == ScanState::Stopping) {
            WalkingPendingFolders = false;
            PendingFolders.clear();
            RegistryScanRunning = false;
            Settle();
        }
        throw;
    }
}

void TScanDriver::ScanProcesses() {
    Phase(ScanPhase::Processes);
    std::vector<std::string> images;
    try {
        if (ListImages) ListImages(images);
    } catch (const std::exception&) {
        // A snapshot that cannot be taken shows no processes; the scan
        // goes on with its other phases.
        images.clear();
    }
    counters_.RunningProcesses = static_cast<int32_t>(images.size());
    ShowProgress();
    findings_.clear();
    reportedPaths_.clear();
    reportPage_->Report->Clear();
    const SignatureLookup& lookup = Lookup();
    const SignatureTable& table = database_.ProcessTable;
    for (const std::string& path : images) {
        const std::string name(FileNamePart(path));
        const auto check = lookup.CheckFile(path, name, table.Keys);
        if (check.index < 0) continue;
        TFinding finding;
        finding.kind = TFindingKind::Process;
        finding.path = path;
        finding.matched = name;
        finding.checksum = check.checksum;
        finding.description = table.Values[static_cast<size_t>(check.index)];
        Found(std::move(finding));
    }
}

void TScanDriver::StartFilePhase() {
    Phase(ScanPhase::Files);
    if (scanPage_->chkComplete->Checked()) {
        WalkingPendingFolders = true;
        PendingFolders.clear();
        // The Program Files folder beside the Windows directory: for
        // C:\WINDOWS, C:\Program Files\.
        const std::string windows = GetWindowsDir();
        const size_t cut = windows.find_last_of('\\');
        PendingFolders.push_back((cut == std::string::npos ? std::string() : windows.substr(0, cut + 1)) +
                                 "Program Files\\");
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            if (IsFixedDrive(letter)) PendingFolders.push_back(std::string(1, letter) + ":\\");
        RecurseDir.Directory = PendingFolders.front();
        PendingFolders.pop_front();
        RecurseDir.Walk();
    } else {
        RecurseDir.Directory = ScanFolder;
        ScanFolder.clear();
        RecurseDir.Walk();
    }
}

void TScanDriver::RecurseDirEnd() {
    if (WalkingPendingFolders && !PendingFolders.empty()) {
        // Its end comes back here: the folders are walked one after
        // another, each walk nested in the one before.
        RecurseDir.Directory = PendingFolders.front();
        PendingFolders.pop_front();
        RecurseDir.Walk();
        return;
    }
    EndStep();
}

void TScanDriver::EndStep() {
    WalkingPendingFolders = false;
    if (scanPage_->chkRegScan->Checked()) ScanRegistry();
    Settle();
}

void TScanDriver::Settle() {
    ShowProgress();
    ShowItem("Scan Complete.");
    if (stopButton_ == StopButtonAction::Stop)
        SetStopButton(foundSomething_ ? StopButtonAction::Report : StopButtonAction::Finish);
    scanningPage_->btnStop->SetEnabled(true);
    scanningPage_->imgOK->SetVisible(true);
    RecurseDir.WalkStopped = false;
    StopRequested = false;
    host_.SettleMonitorTimer();
    state_ = ScanState::Ended;
    Phase(ScanPhase::End);
}

void TScanDriver::btnStopClick() {
    switch (stopButton_) {
        case StopButtonAction::Finish:
            ReturnToReady();
            break;
        case StopButtonAction::Report:
            // The navigation stays off until Repair or Cancel.
            state_ = ScanState::Reviewing;
            host_.ShowPage(TScanHost::Page::Report);
            break;
        case StopButtonAction::Stop:
            // Only a running scan has anything to stop; the flags would
            // otherwise stop the next scan before it began.
            if (state_ != ScanState::Scanning) return;
            StopRequested = true;
            // The registry walk unwinds at its next test, and the end step
            // then sets the caption.
            if (RegistryScanRunning) return;
            RecurseDir.WalkStopped = true;
            scanningPage_->btnStop->SetEnabled(false);
            SetStopButton(foundSomething_ ? StopButtonAction::Report : StopButtonAction::Finish);
            state_ = ScanState::Stopping;
            break;
    }
}

void TScanDriver::EndReview() {
    if (state_ == ScanState::Reviewing) ReturnToReady();
}

void TScanDriver::ReturnToReady() {
    scanningPage_->imgOK->SetVisible(false);
    host_.EnableNavigation();
    SetStopButton(StopButtonAction::Stop);
    state_ = ScanState::Ready;
    host_.ShowPage(TScanHost::Page::Status);
}

void TScanDriver::Abandon() {
    if (state_ != ScanState::Scanning && state_ != ScanState::Stopping) return;
    StopRequested = true;
    RecurseDir.WalkStopped = true;
    PendingFolders.clear();
    stopButton_ = StopButtonAction::Finish;  // ends the cookie loop too
}

void TScanDriver::lblSelectClick() {
    scanPage_->chkSelect->SetChecked(true);
    if (FolderDialog.Execute(owner_)) ScanFolder = FolderDialog.Folder;
}

}  // namespace tw
