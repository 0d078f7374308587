#pragma once
// What a signature author wants to know about a deciphered database before
// shipping it: which lines will not load as written, and what loads.

#include "refdb/DatabaseVersion.h"
#include "refdb/ReferenceDatabase.h"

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

// One line per table entry: table name, index, key, value, tab-separated.
std::string DumpTables(const ReferenceDatabase& db);

}  // namespace tw
