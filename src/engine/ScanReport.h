#pragma once
// The saved report of a scan: the same plain text from the Report page's
// "Save report" and the command line's /report. Lines end in CR LF and the
// text is in the system's code page, so Notepad opens it as it stands on
// every Windows the program runs on.
//
//   Tarnwick scan report
//   Date: <date and time>
//   Program version: 4.0
//   Database: <its date>, <n> signatures
//   Database version: <number>, released <date> | none
//   [The database is <n> days old. Please update.]
//   Scan: <kind>[, registry]
//   Objects scanned: <n>
//   Found: <n> (processes <n>, files <n>, cookies <n>, registry keys <n>)
//   [Could not scan: <reason>]
//
//   <kind> | <where> | <description> | <what became of it>

#include "engine/Finding.h"
#include "engine/ScanEngine.h"
#include "refdb/DatabaseVersion.h"

#include <string>
#include <vector>

namespace tw {

struct TReportHeading {
    std::string when;             // FormatDateTime of the scan's start
    std::string programVersion;
    std::string databaseDate;     // the database file's last change; empty: unknown
    size_t signatureCount = 0;
    TDatabaseVersion databaseVersion;  // what the database in use says of itself
    std::string ageWarning;            // AgeWarning of it, or empty
    TScanRequest request;
    int32_t objectsScanned = 0;
    int32_t notWalked = 0;                  // folders and keys the walks could not enter
    std::vector<std::string> firstNotWalked;  // the first of them
    std::string failure;          // why the scan could not run, or empty
};

// "Database: <its date>, <n> signatures", as the report says it.
std::string DatabaseLine(const TReportHeading& heading);

// fates[i] is what became of findings[i]; missing ones read as found.
std::string RenderScanReport(const TReportHeading& heading, const std::vector<TFinding>& findings,
                             const std::vector<TFate>& fates);

// Writes the report in one step; throws Failure with the system's text.
// On the NT family the file is UTF-16 with its byte order mark, so a name
// outside the code page reads right in Notepad; on Windows 98 it is the
// code page's text.
void SaveScanReport(const std::string& path, const std::string& text);

// The file's last change in local time, in the locale's form; empty when
// the file cannot be found.
std::string FileDateText(const std::string& path);

}  // namespace tw
