#pragma once
// What kind of finding a report row is, told by its Location alone.

#include "scan/ReportRow.h"

#include <string>

namespace tw {

enum class TRowKind { Process, File, RegistryKey };

// "Memory" (exactly) is a process; a Location that names a folder from a
// drive ("C:", "C:\Windows") or a network share ("\\server\share") is a
// file, also when the folder has gone since the scan: a registry key path
// must never be made out of a file's path. Anything else is a registry
// key; a folder named relative to wherever the program runs is not a
// folder the scan reports.
TRowKind KindOfRow(const TReportRow& row);

// For a registry row: the text of Location before its first backslash
// (the root's name; empty when there is none) and the key's path below
// the root: the rest of Location after that backslash, a backslash and
// the row's name.
void SplitRegistryRow(const TReportRow& row, std::string& rootName, std::string& keyPath);

}  // namespace tw
