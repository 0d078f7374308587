#include "scan/ScanProgress.h"

#include "base/Locale.h"
#include "ui/Controls.h"

#include <algorithm>
#include <cstdio>

namespace tw {

namespace {

constexpr int kRange = TProgressBar::kRange;
// Where a measured bar waits once the files reach last time's figure: more
// files than last time, or the registry still to walk. Only the end fills it.
constexpr int kHold = kRange * 99 / 100;
constexpr DWORD kPaceMs = 10000;

}  // namespace

int ProgressPosition(const TScanProgress& p) {
    if (p.phase == ScanPhase::End) return kRange;
    if (p.Measured()) {
        // The processes and the cookies are over in moments; the files are
        // the scan. The registry phase, which no figure measures, waits at
        // the hold with a bar that says the files are done.
        switch (p.phase) {
            case ScanPhase::Files: {
                const int64_t at = static_cast<int64_t>(p.filesWalked) * kRange / p.lastCompleteFiles;
                return static_cast<int>(std::min<int64_t>(at, kHold));
            }
            case ScanPhase::Registry: return kHold;
            default: return 0;
        }
    }
    const int phases = p.registry ? 4 : 3;
    int begun = 0;  // the phases before this one
    switch (p.phase) {
        case ScanPhase::Cookies: begun = 1; break;
        case ScanPhase::Files: begun = 2; break;
        case ScanPhase::Registry: begun = 3; break;
        default: break;
    }
    return std::min(begun, phases - 1) * kRange / phases;
}

std::string ProgressNote(const TScanProgress& p) {
    if (p.kind != ScanKind::Complete) return "";
    if (!p.Measured()) return "No estimate yet: this is the first complete scan.";
    const std::string files = FormatCount(p.lastCompleteFiles);
    if (p.phase != ScanPhase::End && p.filesWalked > p.lastCompleteFiles)
        return "More files than the last complete scan walked (" + files + ").";
    // Too few files or too short a time give a pace that says nothing.
    const int64_t walked = p.filesWalked, last = p.lastCompleteFiles;
    if (p.phase == ScanPhase::Files && walked * 20 >= last && p.filesMs >= kPaceMs) {
        const int64_t leftMs = (last - walked) * p.filesMs / walked;
        if (leftMs < 60000) return "Less than a minute left for the files.";
        const int64_t minutes = (leftMs + 59999) / 60000;
        return "About " + FormatCount(minutes) + (minutes == 1 ? " minute" : " minutes") + " left for the files.";
    }
    return "Measured against the last complete scan: " + files + " files.";
}

std::string ElapsedText(DWORD milliseconds) {
    const DWORD seconds = milliseconds / 1000;
    const DWORD h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    char text[40];
    if (h)
        std::snprintf(text, sizeof text, "Elapsed: %lu:%02lu:%02lu", static_cast<unsigned long>(h),
                      static_cast<unsigned long>(m), static_cast<unsigned long>(s));
    else
        std::snprintf(text, sizeof text, "Elapsed: %lu:%02lu", static_cast<unsigned long>(m),
                      static_cast<unsigned long>(s));
    return text;
}

}  // namespace tw
