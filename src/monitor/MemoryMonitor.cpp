#include "monitor/MemoryMonitor.h"

#include "app/MainForm.h"
#include "base/Text.h"
#include "monitor/ProcessImages.h"
#include "monitor/SpeedEntries.h"
#include "refdb/Lookup.h"
#include "ui/Application.h"

namespace tw {

namespace {

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TMonitorPage& TMemoryMonitor::Page() const { return *form_.MonitorPage; }

void TMemoryMonitor::Setup() {
    ProcessTimer.Setup(form_.Handle(), kTimerId);
    ProcessTimer.OnTimer = [this] { ProcessTimerTimer(); };
    Page().lblAMEnable->OnClick = [this] { lblAMEnableClick(); };
    form_.StatusPage->lblEnableDisable->OnClick = [this] { lblAMEnableClick(); };
    Page().ProcessList->OnClick = [this] { ProcessListClick(); };
    Page().btnTerminate->OnClick = [this] { btnTerminateClick(); };
    form_.SettingsPage->comboSpeed->OnChange = [this] { comboSpeedChange(); };
}

bool TMemoryMonitor::IsOn() const { return Page().lblAMEnable->Caption() == "Disable"; }

void TMemoryMonitor::RunMonitorPass() {
    if (passRunning_) {
        ++TicksDropped;
        return;
    }
    passRunning_ = true;
    ++PassesStarted;
    try {
        Pass();
    } catch (...) {
        // A pass that fails ends silently; what it changed stays.
    }
    passRunning_ = false;
}

void TMemoryMonitor::Pass() {
    TMonitorPage& page = Page();
    TStatusPage& status = *form_.StatusPage;
    TListView& view = *page.ProcessList;
    const SignatureLookup lookup(form_.Database, PlatformFileProbe(),
                                 Application().Pump());
    const auto& keys = form_.Database.ProcessTable.Keys;
    const auto& descriptions = form_.Database.ProcessTable.Values;

    ProcessTimer.Stop();
    page.lblAMProcessing->SetCaption("Monitoring...");
    view.BeginUpdate();
    view.Clear();
    {
        std::vector<std::string> images;
        try {
            ListRunningImages(images);
        } catch (...) {
            view.EndUpdate();
            throw;
        }
        for (const std::string& path : images) {
            view.AddRowSorted(path, {"No"});
            const int match = lookup.MatchFile(path, FileNameOf(path), keys);
            // The row may have moved while the lookup let messages through:
            // find it again by its caption.
            if (match >= 0) {
                for (int r = 0; r < view.Count(); ++r)
                    if (view.ItemText(r, 0) == path) {
                        view.SetItemText(r, 1, descriptions[static_cast<size_t>(match)]);
                        break;
                    }
            }
        }
    }
    view.SetColumnWidth(1, 116);
    view.SetColumnWidth(0, 300);
    view.EndUpdate();

    page.lblAMEnable->SetCaption("Disable");
    page.lblAM->SetColor(clGreen);
    page.lblAM->SetCaption("Memory monitor is enabled.");
    ProcessTimer.Start();
    page.lblAMProcessing->SetCaption("Monitoring...");
    status.lblAMStatus->SetColor(clGreen);
    status.lblAMStatus->SetCaption("Loaded");
    status.lblEnableDisable->SetCaption(page.lblAMEnable->Caption());

    if (form_.SettingsPage->chkAutoTerminate->Checked()) {
        for (int r = 0; r < view.Count(); ++r) {
            const std::string path = view.ItemText(r, 0);
            if (lookup.MatchFile(path, FileNameOf(path), keys) < 0) continue;
            const bool ended = TerminateByPath(path);
            view.SetItemText(r, 1, view.ItemText(r, 1) + (ended ? " - Terminated" : " - Unable to terminate"));
        }
    }
    if (!ProcessTimer.Enabled()) ProcessTimer.Start();
}

void TMemoryMonitor::DisableMonitor() {
    try {
        TMonitorPage& page = Page();
        TStatusPage& status = *form_.StatusPage;
        page.ProcessList->Clear();
        page.lblAMEnable->SetCaption("Enable");
        page.lblAM->SetColor(clRed);
        page.lblAM->SetCaption("Memory monitor is disabled.");
        page.btnTerminate->SetEnabled(false);
        ProcessTimer.Stop();
        page.lblAMProcessing->SetCaption("Ready.");
        status.lblAMStatus->SetColor(clRed);
        status.lblAMStatus->SetCaption("Not loaded");
        status.lblEnableDisable->SetCaption(page.lblAMEnable->Caption());
    } catch (...) {
        // Switching off never shows a failure.
    }
}

void TMemoryMonitor::lblAMEnableClick() {
    if (Page().lblAMEnable->Caption() == "Enable")
        RunMonitorPass();
    else
        DisableMonitor();
}

void TMemoryMonitor::ProcessListClick() {
    Page().btnTerminate->SetEnabled(Page().ProcessList->Selected() >= 0);
}

void TMemoryMonitor::btnTerminateClick() {
    TListView& view = *Page().ProcessList;
    const int row = view.Selected();
    if (!IsOn() || row < 0) return;
    const std::string path = view.ItemText(row, 0);
    if (Application().MessageBox(form_.Handle(),
                                 "Are you sure you want to terminate the process \"" + path + "\" ?",
                                 "Warning", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (TerminateByPath(path)) {
        // The row is found again: the question let a pass run meanwhile.
        for (int r = 0; r < view.Count(); ++r)
            if (view.ItemText(r, 0) == path) {
                view.DeleteRow(r);
                break;
            }
        Page().btnTerminate->SetEnabled(false);
    } else {
        Application().MessageBox(form_.Handle(), "Unable to kill process \"" + path + "\" !", "Warning",
                                 MB_OK | MB_ICONWARNING);
    }
}

void TMemoryMonitor::comboSpeedChange() {
    const TComboBox& combo = *form_.SettingsPage->comboSpeed;
    const int index = combo.ItemIndex();
    if (const unsigned ms = IntervalOfSpeedEntry(index, combo.ItemText(index))) ProcessTimer.SetInterval(ms);
}

void TMemoryMonitor::ApplyStoredSpeed() { comboSpeedChange(); }

}  // namespace tw
