#pragma once
// One finding of a scan, as the report shows it and Repair reads it. The
// Location alone tells Repair the kind: "Memory" is a running process, a
// folder is a file (cookie files too), anything else a registry key whose
// Location is a root name, a backslash and the parent key's path.

#include <string>

namespace tw {

struct TReportRow {
    std::string Filename;
    std::string Location;
    std::string Description;
};

}  // namespace tw
