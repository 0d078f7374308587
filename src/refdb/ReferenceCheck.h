#pragma once
// What a signature author wants to know about a deciphered database before
// shipping it: which lines will not load as written, and what loads.

#include "refdb/DatabaseVersion.h"
#include "refdb/ReferenceDatabase.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct CheckFinding {
    size_t line = 0;          // 1-based; 0 for the file as a whole
    std::string section;      // as written in the file; empty outside sections
    std::string message;
    bool problem = true;      // false: worth knowing, but loads as meant
};

struct SectionSummary {
    std::string name;         // one of the five the program reads
    bool present = false;
    size_t entries = 0;       // lines that load, duplicates included
};

struct CheckReport {
    std::vector<CheckFinding> findings;
    std::vector<SectionSummary> sections;
    TDatabaseVersion version;  // as the program reads it
    SignatureTotals totals;
    size_t Problems() const;
};

CheckReport CheckReferenceText(std::string_view text);

// The report as the signature tool prints it.
std::string FormatCheckReport(const CheckReport& report, const std::string& fileName);

// "Version\t2026121901\t2026-12-19", "Version\tnone" or
// "Version\tmalformed\t<problem>", with its line end: the first line of a dump.
std::string DumpVersion(const TDatabaseVersion& version);

// One line per table entry: table name, index, key, value, tab-separated.
std::string DumpTables(const ReferenceDatabase& db);

// A plain database text with its [Version] saying number and released.
// The first [Version] section, as the program finds it, has its first
// Number= and Released= lines replaced and keeps its other lines; a key it
// lacks is added after the header (Released= after Number=). Without such
// a section one is added at the top. New lines end as the file's lines do
// (CR LF unless its first line ends in a bare LF); the bytes after a
// 0x1A, which the program never reads, stay as they are.
struct VersionEdit {
    std::string text;
    // Later Number= and Released= lines of the section (1-based), which
    // the program passes over; they are left as written.
    std::vector<size_t> ignoredLines;
};
VersionEdit SetDatabaseVersion(std::string_view plainText, uint64_t number, const TReleaseDate& released);

}  // namespace tw
