#include "settings/Statistics.h"

#include "ini/BigIniFile.h"
#include "settings/StoredValues.h"

#include <string>

namespace tw {

namespace {
const char kSection[] = "General";
}

TStatistics ReadStatistics(const TBigIniFile& ini, char decimalSeparator, bool* lastScanRead) {
    TStatistics s;
    s.TotalScans = ParseStatCounter(ini.ReadString(kSection, "TotalScans", "0"));
    s.ObjectsRemoved = ParseStatCounter(ini.ReadString(kSection, "ObjectsRemoved", "0"));
    s.ObjectsQuarantined = ParseStatCounter(ini.ReadString(kSection, "ObjectsQuarantined", "0"));
    const auto last = ParseDateTimeNumber(ini.ReadString(kSection, "LastScan", "-1"), decimalSeparator);
    if (last) s.LastScan = *last;
    if (lastScanRead) *lastScanRead = last.has_value();
    // A figure that is no count of files (text, negative, too large for a
    // counter) is none: the next complete scan says it has no estimate
    // rather than measure itself against nonsense.
    const int files = ParseStoredInt(ini.ReadString(kSection, "CompleteScanFiles", "0"));
    s.CompleteScanFiles = files > 0 ? files : 0;
    return s;
}

void WriteStatistics(TBigIniFile& ini, const TStatistics& stats, char decimalSeparator) {
    ini.WriteString(kSection, "TotalScans", std::to_string(stats.TotalScans));
    ini.WriteString(kSection, "ObjectsRemoved", std::to_string(stats.ObjectsRemoved));
    ini.WriteString(kSection, "ObjectsQuarantined", std::to_string(stats.ObjectsQuarantined));
    ini.WriteString(kSection, "LastScan",
                    stats.HasLastScan() ? RenderDateTimeNumber(stats.LastScan, decimalSeparator) : "-1");
    if (stats.HasCompleteScanFiles())
        ini.WriteString(kSection, "CompleteScanFiles", std::to_string(stats.CompleteScanFiles));
}

}  // namespace tw
