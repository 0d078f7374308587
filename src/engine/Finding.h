#pragma once
// One thing a scan found, as a typed value: where it was born (the scan
// engine's phases, and the memory monitor's pass), what the Report page and
// the saved report draw (RowOf, FindingWhere), what an exclusion names, and
// what Repair acts on. Nothing after the scan reads a finding back out of
// the report's text.
//
//   kind         path                     matched            checksum
//   Process      the image's full path    the image's name   the image's MD5
//   Cookie       the cookie file's path   the cookie text    the file's MD5 as scanned
//   File         the file's full path     the file's name    the file's MD5
//   RegistryKey  (empty)                  the key's name     (empty)
//
// A registry key is its root's name and its path below the root, its own
// name last, as the program's text like a file's path (UTF-8 on the NT
// family): a key below a name outside the code page is named exactly.
// Repair acts on a file only while it is still the file the scan found:
// its checksum, read again just before the move.

#include "engine/ReportRow.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Autostart: an entry of the system check the user set aside; path is
// its place and checksum what it held (check/CheckEntry.h). Only the
// exclusions hold one; no scan makes it.
enum class TFindingKind { Process, Cookie, File, RegistryKey, Autostart };

struct TFinding {
    TFindingKind kind = TFindingKind::File;
    std::string path;
    std::string rootName;  // RegistryKey: "HKEY_CLASSES_ROOT", ...
    std::string keyPath;   // RegistryKey: "CLSID\{...}", the key's own name last
    std::string matched;
    std::string checksum;     // 32 lower-case hex digits, or empty
    std::string description;  // from the database, as it stands there
    // The name matched but the file could not be read to compare its
    // checksum: listed, never acted on.
    bool unchecked = false;
    std::vector<uint32_t> processIds;  // Process: the processes the snapshot saw
};

// What became of a finding, for the saved report. A scan leaves Found;
// Repair says what it did.
enum class TFate { Found, Ended, NotEnded, Quarantined, Deleted, RemovedAtRestart, AlreadyGone, Changed,
                   LeftInPlace, NotChecked };
const char* FateText(TFate fate);
// "Process", "Cookie", "File", "Registry key".
const char* KindText(TFindingKind kind);

// Where it is, whole: the file or image's full path, or the key's root,
// a backslash and its path.
std::string FindingWhere(const TFinding& finding);

// The file or key's own name: the last part of its path.
std::string FindingName(const TFinding& finding);
// The folder of a file or cookie file, without its trailing backslash ("C:"
// for a root); a key's root name and parent path.
std::string FindingFolder(const TFinding& finding);

// The Report page's picture of a finding: caption, Location, Description,
// as the program's paths are (UTF-8 on the NT family).
TReportRow RowOf(const TFinding& finding);
// Its Description alone, which the Quarantine page shows beside what
// Repair held.
std::string FindingDescription(const TFinding& finding);

// The text the report adds to the description of a finding that could not
// be checked.
inline constexpr char kCouldNotBeChecked[] = " (could not be checked)";

}  // namespace tw
