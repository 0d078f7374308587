// The window's side of a scan: Next, the button that is Stop, Report or
// Finish, the counters on the Scanning page and the Report page's rows,
// its saved report and its exclusions.
#include "scan/ScanDriver.h"

#include "base/Failure.h"
#include "base/Locale.h"
#include "base/Text.h"
#include "ui/Application.h"

#include <utility>

namespace tw {

namespace {

const char* CaptionOf(StopButtonAction action) {
    switch (action) {
        case StopButtonAction::Report: return "Report";
        case StopButtonAction::Finish: return "Finish";
        default: return "Stop";
    }
}

// What Next says when the database cannot recognise anything: why, and the
// offer of the Live Update dialog, whose "From File..." takes a file at hand.
std::string CannotScanText(const std::string& reason) {
    return "Tarnwick cannot scan: the reference data file could not be used. " + reason +
           "\n\nUpdate it now? Live Update downloads a new one, or takes one you have through \"From File...\".";
}

}  // namespace

TScanDriver::TScanDriver(const TRecognizer& recognizer, TExclusions& exclusions, std::string programDir,
                         TStatistics& statistics, TScanHost& host)
    : engine_(recognizer, std::move(programDir), *this),
      exclusions_(exclusions),
      statistics_(statistics),
      host_(host) {
    FolderDialog.Title = "Choose the drive or folder to scan:";
}

void TScanDriver::Setup(HWND owner, TScanPage& scan, TScanningPage& scanning, TReportPage& report) {
    owner_ = owner;
    scanPage_ = &scan;
    scanningPage_ = &scanning;
    reportPage_ = &report;
    scan.btnNext->OnClick = [this] { btnNextClick(); };
    scan.lblSelect->OnClick = [this] { lblSelectClick(); };
    scanning.btnStop->OnClick = [this] { btnStopClick(); };
    report.btnSave->OnClick = [this] { btnSaveClick(); };
    report.btnIgnore->OnClick = [this] { btnIgnoreClick(); };
    // "Always ignore" acts on the selected row, so it is there only with one.
    report.Report->OnSelect = [this] { reportPage_->btnIgnore->SetEnabled(reportPage_->Report->Selected() >= 0); };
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
    const TScanCounters& counters = engine_.Counters();
    const std::pair<TLabel*, int32_t> shown[] = {
        {page.lblRP, counters.RunningProcesses},     {page.lblOS, counters.ObjectsScanned},
        {page.lblOR, counters.ObjectsRecognized},    {page.lblNO, counters.NewObjects()},
        {page.lblFI, counters.FilesIdentified},      {page.lblPI, counters.ProcessesIdentified},
        {page.lblRI, counters.RegistryKeysIdentified}};
    for (const auto& [label, value] : shown) label->SetCaption(FormatCount(value));
    page.lblCurrentFile->SetCaption(engine_.ShownItem());
    ShowScanProgress();
    ShowNewRows();
}

void TScanDriver::ShowScanProgress() {
    TScanningPage& page = *scanningPage_;
    // A stopped scan ends with the bar where the stop found it, in the phase
    // it stopped: it did not walk the rest.
    if (engine_.Phase() != ScanPhase::End || !engine_.Stopped()) progress_.phase = engine_.Phase();
    progress_.filesWalked = engine_.Counters().FilesWalked;
    const DWORD now = GetTickCount();
    if (progress_.phase == ScanPhase::Files) progress_.filesMs = now - filesBeganAt_;
    page.barProgress->SetPosition(ProgressPosition(progress_));
    page.lblElapsed->SetCaption(ElapsedText(now - startedAt_));
    page.lblEstimate->SetCaption(ProgressNote(progress_));
}

void TScanDriver::ShowItem(const std::string& text) {
    engine_.SetCurrentItem(text);
    scanningPage_->lblCurrentFile->SetCaption(text);
}

void TScanDriver::ResetScanCounters() {
    TScanningPage& page = *scanningPage_;
    for (TLabel* label : {page.lblRP, page.lblOS, page.lblOR, page.lblNO, page.lblFI, page.lblPI, page.lblRI})
        label->SetCaption("0");
    redShown_ = captionRedShown_ = false;
    page.lblNO->SetColor(clNavy);
    page.Label25->SetColor(clNavy);
    page.imgOK->SetVisible(false);
    page.barProgress->SetPosition(0);
    page.lblElapsed->SetCaption("");
    page.lblEstimate->SetCaption("");
}

void TScanDriver::ScanPhaseBegins(ScanPhase phase) {
    // The page is brought up to date as each phase begins, so that the bar's
    // step and the counters beside it agree; the End draws it in Settle.
    switch (phase) {
        case ScanPhase::Processes:
            scanningPage_->lblCurrentFile->SetCaption(engine_.ShownItem());
            ShowScanProgress();
            rowsShown_ = 0;
            reportPage_->Report->Clear();
            reportPage_->btnIgnore->SetEnabled(false);
            reportPage_->btnRepair->SetEnabled(false);
            break;
        case ScanPhase::Files:
            filesBeganAt_ = GetTickCount();
            ShowProgress();
            break;
        case ScanPhase::Cookies:
        case ScanPhase::Registry:
            ShowProgress();
            break;
        case ScanPhase::End:
            Settle();
            break;
        default: break;
    }
    if (OnPhase) OnPhase(phase);
}

void TScanDriver::ScanFound(const TFinding& finding) {
    // A finding costs the scan no drawing of its own: its row waits for
    // the next tick with the counters (the Report page is not shown while
    // the scan runs), and the colours change once.
    if (!finding.unchecked && !redShown_) {
        // A file that could not be read to check is listed, but it is not
        // known to be the pest: nothing turns red for it.
        TScanningPage& page = *scanningPage_;
        page.lblNO->SetColor(clRed);
        redShown_ = true;
    }
    // A cookie leaves the caption beside the number as it was.
    if (!finding.unchecked && finding.kind != TFindingKind::Cookie && !captionRedShown_) {
        scanningPage_->Label25->SetColor(clRed);
        captionRedShown_ = true;
    }
}

void TScanDriver::ShowNewRows() {
    const std::vector<TFinding>& findings = engine_.Findings();
    if (rowsShown_ == findings.size()) return;
    TListView& list = *reportPage_->Report;
    list.BeginUpdate();
    for (; rowsShown_ < findings.size(); ++rowsShown_) AddReportRow(rowsShown_);
    list.EndUpdate();
    ShowRepairButton();
}

void TScanDriver::ShowRepairButton() {
    // Repair acts on the findings; with none left there is nothing to press it for.
    reportPage_->btnRepair->SetEnabled(!engine_.Findings().empty());
}

void TScanDriver::AddReportRow(size_t index) {
    const TReportRow row = RowOf(engine_.Findings()[index]);
    reportPage_->Report->AddRow(row.Filename, {row.Location, row.Description}, static_cast<LPARAM>(index));
}

std::vector<TReportRow> TScanDriver::Rows() const {
    std::vector<TReportRow> rows;
    rows.reserve(engine_.Findings().size());
    for (const TFinding& f : engine_.Findings()) rows.push_back(RowOf(f));
    return rows;
}

void TScanDriver::SetStopButton(StopButtonAction action) {
    stopButton_ = action;
    scanningPage_->btnStop->SetCaption(CaptionOf(action));
}

// ---- the scan

void TScanDriver::btnNextClick() {
    // Next is on a page a running scan does not show; never start a scan
    // inside another.
    if (state_ == ScanState::Scanning || state_ == ScanState::Stopping) return;
    // A scan with nothing to recognise by would end in the tick and "0
    // found" whatever the computer holds: an all-clear it cannot give.
    if (const std::optional<std::string> why = host_.DatabaseUnusable()) {
        if (Application().MessageBox(owner_, CannotScanText(*why), "Warning", MB_YESNO | MB_ICONWARNING) == IDYES)
            host_.OpenLiveUpdate();
        return;
    }
    TScanPage& page = *scanPage_;
    if (page.chkSelect->Checked() && ScanFolder.empty()) {
        Application().MessageBox(owner_,
                                 "You must select a path first! Press the \"Select\" link to choose the path to scan.",
                                 "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    if (page.chkQuick->Checked()) ScanFolder = GetWindowsDir();
    host_.DisableNavigation();
    CountOne(statistics_.TotalScans);
    statistics_.LastScan = NowDateTime();
    host_.StatisticsChanged();
    host_.ShowPage(TScanHost::Page::Scanning);
    state_ = ScanState::Scanning;
    ResetScanCounters();
    TScanRequest request;
    request.kind = page.chkComplete->Checked() ? ScanKind::Complete
                   : page.chkQuick->Checked()  ? ScanKind::Smart
                                               : ScanKind::Folder;
    request.folder = ScanFolder;
    request.registry = page.chkRegScan->Checked();
    // The scan takes the folder; the next scan asks again (the smart check
    // sets it anew).
    if (request.kind != ScanKind::Complete) ScanFolder.clear();
    startedAt_ = GetTickCount();
    progress_ = TScanProgress{};
    progress_.kind = request.kind;
    progress_.registry = request.registry;
    progress_.lastCompleteFiles = statistics_.CompleteScanFiles;
    try {
        engine_.Run(request);
        // Only a complete scan that walked every folder measures the next:
        // one stopped (or abandoned with the window) walked a part.
        if (request.kind == ScanKind::Complete && !engine_.Stopped() && engine_.Counters().FilesWalked > 0)
            statistics_.CompleteScanFiles = engine_.Counters().FilesWalked;
    } catch (...) {
        // Whatever failed is shown by the click's dispatcher; the scan must
        // not stay half-run with the navigation off and Stop dead.
        if ((state_ == ScanState::Scanning || state_ == ScanState::Stopping) && engine_.Phase() != ScanPhase::End)
            engine_.End();
        throw;
    }
}

bool TScanDriver::ScanRegistryDeeply(bool) {
    // Deep scanning as it stands when the registry phase begins.
    return host_.DeepScanRegistry();
}

void TScanDriver::Settle() {
    ShowProgress();
    ShowItem("Scan Complete.");
    if (stopButton_ == StopButtonAction::Stop)
        SetStopButton(FoundSomething() ? StopButtonAction::Report : StopButtonAction::Finish);
    scanningPage_->btnStop->SetEnabled(true);
    scanningPage_->imgOK->SetVisible(true);
    host_.SettleMonitorTimer();
    state_ = ScanState::Ended;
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
            // Only a running scan has anything to stop; a stop left behind
            // would otherwise end the next scan before it began.
            if (state_ != ScanState::Scanning) return;
            engine_.Stop();
            // The registry walk unwinds at its next test, and the end step
            // then sets the caption.
            if (engine_.Phase() == ScanPhase::Registry) return;
            scanningPage_->btnStop->SetEnabled(false);
            SetStopButton(FoundSomething() ? StopButtonAction::Report : StopButtonAction::Finish);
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
    engine_.Stop();
    stopButton_ = StopButtonAction::Finish;
}

void TScanDriver::lblSelectClick() {
    scanPage_->chkSelect->SetChecked(true);
    if (FolderDialog.Execute(owner_)) ScanFolder = FolderDialog.Folder;
}

// ---- the Report page's own buttons

std::string TScanDriver::ReportText() {
    TReportHeading heading = host_.ReportHeading();
    heading.request = engine_.Request();
    heading.objectsScanned = engine_.Counters().ObjectsScanned;
    heading.notWalked = engine_.Counters().NotWalked;
    heading.firstNotWalked = engine_.FirstNotWalked();
    return RenderScanReport(heading, engine_.Findings(), {});
}

void TScanDriver::btnSaveClick() {
    const auto path = Application().dialogs().SaveFile(owner_, "Save the scan report",
                                                       "Text files (*.txt)\0*.txt\0All files\0*.*\0",
                                                       "Tarnwick report.txt", "txt");
    if (!path) return;
    // A report that cannot be written says so; the review goes on.
    try {
        SaveScanReport(*path, ReportText());
        Application().MessageBox(owner_, "The report was saved to " + *path + ".", "Save report",
                                 MB_OK | MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        Application().MessageBox(owner_, e.what(), "Warning", MB_OK | MB_ICONWARNING);
    }
}

void TScanDriver::btnIgnoreClick() {
    TListView& list = *reportPage_->Report;
    const int row = list.Selected();
    if (row < 0) return;
    const size_t index = static_cast<size_t>(list.ItemData(row));
    if (index >= engine_.Findings().size()) return;
    const TFinding& finding = engine_.Findings()[index];
    if (Application().MessageBox(owner_,
                                 "Always ignore \"" + FindingWhere(finding) +
                                     "\"? It will not be reported again while it stays as it is now.",
                                 "Always ignore", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!exclusions_.Add(finding)) {
        Application().MessageBox(owner_, "This registry key's name cannot be kept in the list of exclusions.",
                                 "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    if (!exclusions_.Save()) {
        // Not kept: the next scan would report it again, so nothing is hidden now.
        exclusions_.Load();
        Application().MessageBox(owner_, "The list of exclusions could not be written to \"" +
                                             exclusions_.Path() + "\".",
                                 "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    // Repair leaves it alone from now on: it is no longer in the report.
    engine_.SetAside(index);
    // Only its row goes: a rebuild of a list of thousands of findings took
    // a noticeable pause per click. The list is in the findings' order, so
    // the rows after it are those that point at findings that moved up.
    list.BeginUpdate();
    list.DeleteRow(row);
    const LPARAM gone = static_cast<LPARAM>(index);
    for (int r = row; r < list.Count(); ++r)
        if (const LPARAM data = list.ItemData(r); data > gone) list.SetItemData(r, data - 1);
    if (rowsShown_ > index) --rowsShown_;
    for (; rowsShown_ < engine_.Findings().size(); ++rowsShown_) AddReportRow(rowsShown_);
    list.EndUpdate();
    reportPage_->btnIgnore->SetEnabled(false);
    ShowRepairButton();
    host_.ExclusionsChanged();
}

}  // namespace tw
