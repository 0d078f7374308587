#pragma once
// The four usage statistics and their section General of Tarnwick.ini.

#include <cstdint>

namespace tw {

class TBigIniFile;

struct TStatistics {
    int32_t TotalScans = 0;
    int32_t ObjectsRemoved = 0;
    int32_t ObjectsQuarantined = 0;
    double LastScan = -1;  // days since 1899-12-30; -1: never
    bool HasLastScan() const { return LastScan != -1; }
};

// One more, stopping at the largest value a 32-bit counter holds: a count
// that wrapped would read as a negative number of objects.
inline void CountOne(int32_t& counter) {
    if (counter < INT32_MAX) ++counter;
}

// Missing keys read as 0 and never; a LastScan that is no number in the
// locale's form leaves never (lastScanRead false), the counters stand.
TStatistics ReadStatistics(const TBigIniFile& ini, char decimalSeparator, bool* lastScanRead = nullptr);
void WriteStatistics(TBigIniFile& ini, const TStatistics& stats, char decimalSeparator);

}  // namespace tw
