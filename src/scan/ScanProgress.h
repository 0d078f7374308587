#pragma once
// How far a scan has come, as the Scanning page's bar and the lines under
// it show it. Only a complete scan has a measure: the files the last
// complete scan that ran to its end walked (TStatistics::CompleteScanFiles).
// Its file phase moves the bar by the files walked against that figure;
// the other phases walk things no earlier scan counted, so without a
// figure, and in every smart and folder scan, the bar steps by phase
// (processes, cookies, files, registry) and says only which has begun.

#include "engine/ScanEngine.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace tw {

struct TScanProgress {
    ScanKind kind = ScanKind::Smart;
    bool registry = true;  // the registry phase was chosen
    ScanPhase phase = ScanPhase::Ready;
    int32_t filesWalked = 0;
    int32_t lastCompleteFiles = 0;  // 0: no figure
    DWORD filesMs = 0;              // how long the file phase has run
    bool Measured() const { return kind == ScanKind::Complete && lastCompleteFiles > 0; }
};

// The bar's position, 0 to TProgressBar::kRange; the range only at the end.
int ProgressPosition(const TScanProgress& progress);
// The line under the bar: what the bar is measured by, or why it has no
// measure; empty for the scans that step by phase. Once a measured file
// phase has walked a twentieth of last time's files and run ten seconds,
// the time its remaining files take at the pace so far; the registry after
// them is not measured, so the time is said to be the files'.
std::string ProgressNote(const TScanProgress& progress);
// "Elapsed: 0:42", "Elapsed: 12:05", "Elapsed: 1:02:03".
std::string ElapsedText(DWORD milliseconds);

}  // namespace tw
