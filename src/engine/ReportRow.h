#pragma once
// One finding of a scan as a row of the Report page, drawn by RowOf
// (engine/Finding.h); Filename and Location by kind:
//   process       the image's full path    "Memory"
//   cookie file   the file's name          the cookie folder, no trailing backslash
//   file          the file's name          its folder, no trailing backslash ("C:" in a root)
//   registry key  the key's own name       a root's name, a backslash, the parent key's path
// The report's list view is a picture of these rows; nothing reads a row
// back out of it: Repair and the saved report take the typed findings.

#include <string>

namespace tw {

struct TReportRow {
    std::string Filename;
    std::string Location;
    std::string Description;
};

// The Location of a process row.
constexpr char kMemoryLocation[] = "Memory";

}  // namespace tw
