#pragma once
// The three pages of a scan: choosing the mode, or the system check (page 1), the running scan
// with its counters (page 6) and the report (page 7).

#include "ui/Page.h"

namespace tw {

class TScanPage : public TPage {
public:
    void Build() override;
    TRadioButton* chkQuick = nullptr;
    TRadioButton* chkComplete = nullptr;
    TRadioButton* chkSelect = nullptr;
    TLabel* lblSelect = nullptr;
    TCheckBox* chkRegScan = nullptr;
    TButton* btnCheck = nullptr;  // the system check's page
    TButton* btnNext = nullptr;
};

class TScanningPage : public TPage {
public:
    void Build() override;
    TLabel* lblCurrentFile = nullptr;
    TLabel* lblRP = nullptr;
    TLabel* lblOS = nullptr;
    TLabel* lblOR = nullptr;
    TLabel* lblNO = nullptr;
    TLabel* Label25 = nullptr;  // "New object(s)", beside lblNO
    TLabel* lblFI = nullptr;
    TLabel* lblPI = nullptr;
    TLabel* lblRI = nullptr;
    // How far the scan has come, how long it has run, and what the bar is
    // measured by (scan/ScanProgress.h).
    TProgressBar* barProgress = nullptr;
    TLabel* lblElapsed = nullptr;
    TLabel* lblEstimate = nullptr;
    TImage* imgOK = nullptr;
    TButton* btnStop = nullptr;
};

class TReportPage : public TPage {
public:
    void Build() override;
    TListView* Report = nullptr;
    TButton* btnSave = nullptr;    // the report as a text file
    TButton* btnIgnore = nullptr;  // the selected finding, never again
    TButton* btnRepair = nullptr;
    TButton* btnCancel = nullptr;
};

}  // namespace tw
