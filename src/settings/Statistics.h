#pragma once
// The four usage statistics and their section General of Tarnwick.ini.

#include "base/Counter.h"

#include <cstdint>

namespace tw {

class TBigIniFile;

struct TStatistics {
    int32_t TotalScans = 0;
    int32_t ObjectsRemoved = 0;
    int32_t ObjectsQuarantined = 0;
    double LastScan = -1;  // days since 1899-12-30; -1: never
    bool HasLastScan() const { return LastScan != -1; }
    // The files the last complete scan that ran to its end walked, which
    // the next one measures its progress by; 0: no such scan yet.
    int32_t CompleteScanFiles = 0;
    bool HasCompleteScanFiles() const { return CompleteScanFiles > 0; }
};

// What the statistics' counters change tells whoever shows them: the
// scan, Repair and the quarantine each tell the main window through their
// host, which is one of these.
class TStatisticsHost {
public:
    virtual ~TStatisticsHost() = default;
    // A scan, a repair, a restore or an empty changed the counts the
    // Status page shows.
    virtual void StatisticsChanged() = 0;
};

// Missing keys read as 0 and never; a LastScan that is no number in the
// locale's form leaves never (lastScanRead false), the counters stand. A
// CompleteScanFiles that is not a positive decimal count reads as no
// figure; it is written only when there is one.
TStatistics ReadStatistics(const TBigIniFile& ini, char decimalSeparator, bool* lastScanRead = nullptr);
void WriteStatistics(TBigIniFile& ini, const TStatistics& stats, char decimalSeparator);

}  // namespace tw
