/*
 * Tells a report row's kind from its Location, and splits a registry row into root and key path.
 */
#include "quarantine/RowKind.h"

#include "quarantine/QuarantineNames.h"

namespace tw {

TRowKind KindOfRow(const TReportRow& row) {
    if (row.Location == kMemoryLocation) return TRowKind::Process;
    if (IsAbsoluteFolder(row.Location)) return TRowKind::File;
    return TRowKind::RegistryKey;
}

void SplitRegistryRow(const TReportRow& row, std::string& rootName, std::string& keyPath) {
    const size_t slash = row.Location.find('\\');
    rootName = row.Location.substr(0, slash);
    // "HKLM\Software" with "Foo" gives "Software\Foo"; plain "HKLM" gives "Foo".
    keyPath = slash == std::string::npos ? row.Filename : row.Location.substr(slash + 1) + "\\" + row.Filename;
}

}  // namespace tw
