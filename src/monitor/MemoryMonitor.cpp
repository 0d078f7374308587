#include "monitor/MemoryMonitor.h"

#include "monitor/SpeedEntries.h"
#include "base/Text.h"
#include "ui/Application.h"

namespace tw {

namespace {

// Redraws the view however the pass ends.
class ViewUpdate {
public:
    explicit ViewUpdate(TListView& view) : view_(view) { view_.BeginUpdate(); }
    ~ViewUpdate() { view_.EndUpdate(); }
    ViewUpdate(const ViewUpdate&) = delete;
    ViewUpdate& operator=(const ViewUpdate&) = delete;

private:
    TListView& view_;
};

}  // namespace

void TMemoryMonitor::Setup(HWND owner, TMonitorPage& page) {
    page_ = &page;
    ProcessTimer.Setup(owner, kTimerId);
    ProcessTimer.OnTimer = [this] { ProcessTimerTimer(); };
    page.lblAMEnable->OnClick = [this] { lblAMEnableClick(); };
    page.ProcessList->OnClick = [this] { ProcessListClick(); };
    page.btnTerminate->OnClick = [this] { btnTerminateClick(); };
}

void TMemoryMonitor::RunMonitorPass() {
    if (passRunning_) {
        ++PassesRefused;
        return;
    }
    passRunning_ = true;
    switchedOffDuringPass_ = false;
    ++PassesStarted;
    try {
        Pass();
    } catch (...) {
        // A pass that fails ends silently; what it changed stays. A monitor
        // that is on keeps its timer, so the next tick tries again.
        if (on_ && !switchedOffDuringPass_ && !ProcessTimer.Enabled()) ProcessTimer.Start();
    }
    passRunning_ = false;
}

void TMemoryMonitor::Pass() {
    TMonitorPage& page = *page_;
    TListView& view = *page.ProcessList;

    ProcessTimer.Stop();
    page.lblAMProcessing->SetCaption("Monitoring...");
    {
        ViewUpdate update(view);
        view.Clear();
        rows_.clear();

        std::optional<std::vector<TMonitorRow>> rows =
            RecognizeRunning(recognizer_, [this] { return switchedOffDuringPass_; });
        if (!rows) return;

        rows_ = std::move(*rows);
        for (size_t i = 0; i < rows_.size(); ++i)
            view.AddRowSorted(rows_[i].image.Path, {RowVerdict(rows_[i])}, static_cast<LPARAM>(i));
        // The first pass sets the widths; a width the user chose then
        // stays through the passes after it.
        if (!widthsSet_) {
            view.SetColumnWidth(1, 116);
            view.SetColumnWidth(0, 300);
            widthsSet_ = true;
        }
    }

    ShowOn();
    std::vector<TEndedProcess> ended;
    if (host_.AutoTerminate()) {
        // In the order the user sees the rows.
        for (int r = 0; r < view.Count(); ++r) {
            const TMonitorRow& row = rows_[static_cast<size_t>(view.ItemData(r))];
            if (!row.finding) continue;
            ended.emplace_back();
            view.SetItemText(r, 1, EndKnown(row, ended.back()));
        }
    }
    if (!ProcessTimer.Enabled()) ProcessTimer.Start();
    if (!ended.empty()) host_.ProcessesEnded(ended);
}

void TMemoryMonitor::ShowOn() {
    TMonitorPage& page = *page_;
    on_ = true;
    page.lblAMEnable->SetCaption("Disable");
    const bool blind = host_.DatabaseUnusable().has_value();
    page.lblAM->SetColor(blind ? clRed : clGreen);
    page.lblAM->SetCaption(blind ? kMonitorBlindText : "Memory monitor is enabled.");
    ProcessTimer.Start();
    page.lblAMProcessing->SetCaption("Monitoring...");
    host_.MonitorStateChanged(true);
}

void TMemoryMonitor::DisableMonitor() {
    if (passRunning_) switchedOffDuringPass_ = true;
    on_ = false;
    try {
        TMonitorPage& page = *page_;
        page.ProcessList->Clear();
        rows_.clear();
        page.lblAMEnable->SetCaption("Enable");
        page.lblAM->SetColor(clRed);
        page.lblAM->SetCaption("Memory monitor is disabled.");
        page.btnTerminate->SetEnabled(false);
        ProcessTimer.Stop();
        page.lblAMProcessing->SetCaption("Ready.");
        host_.MonitorStateChanged(false);
    } catch (...) {
        // Switching off never shows a failure.
    }
}

void TMemoryMonitor::lblAMEnableClick() {
    if (on_)
        DisableMonitor();
    else
        RunMonitorPass();
}

void TMemoryMonitor::ProcessListClick() {
    page_->btnTerminate->SetEnabled(page_->ProcessList->Selected() >= 0);
}

void TMemoryMonitor::btnTerminateClick() {
    TListView& view = *page_->ProcessList;
    const int selected = view.Selected();
    if (!on_ || selected < 0) return;
    const TMonitorRow& row = rows_[static_cast<size_t>(view.ItemData(selected))];
    const std::string path = row.image.Path;
    const std::string description = RowVerdict(row);
    // The path starts a line of its own: a message box may break a long
    // line inside a path (Wine breaks after "C:"), never at a line break.
    if (Application().MessageBox(page_->Handle(),
                                 "Are you sure you want to terminate the process\n\"" + path + "\" ?",
                                 "Warning", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (TerminateByPath(path)) {
        // Found again: the question let a pass renew the rows meanwhile.
        for (int r = 0; r < view.Count(); ++r)
            if (rows_[static_cast<size_t>(view.ItemData(r))].image.Path == path) {
                view.DeleteRow(r);
                break;
            }
        page_->btnTerminate->SetEnabled(false);
        host_.ProcessesEnded({{path, description, true, true}});
    } else {
        Application().MessageBox(page_->Handle(), "Unable to kill process \"" + path + "\" !", "Warning",
                                 MB_OK | MB_ICONWARNING);
    }
}

void TMemoryMonitor::comboSpeedChange(int index, const std::string& entry) {
    if (const unsigned ms = IntervalOfSpeedEntry(index, entry)) ProcessTimer.SetInterval(ms);
}

}  // namespace tw
