/*
 * Turns a finding into the texts shown or stored for it. A registry key is named from its root and
 * key path, and the other kinds from their file path. RowOf builds a report row from the name,
 * folder and description helpers, while FindingWhere gives the whole location in one string. The
 * functions keep no state, so they can be called in any order.
 */
#include "engine/Finding.h"

#include "base/Text.h"
#include "sys/TextForms.h"

namespace tw {

namespace {

std::string_view LastPart(std::string_view path) { return SplitAtLastBackslash(path).name; }

std::string_view AllButLastPart(std::string_view path) { return FolderOfPath(path); }

}  // namespace

std::string FindingName(const TFinding& finding) {
    return std::string(LastPart(finding.kind == TFindingKind::RegistryKey ? finding.keyPath : finding.path));
}

std::string FindingFolder(const TFinding& finding) {
    if (finding.kind != TFindingKind::RegistryKey) return std::string(AllButLastPart(finding.path));
    // A key directly below its root has no parent part, so the root's name stands alone without a
    // trailing backslash; "CLSID\{...}" under HKEY_CLASSES_ROOT gives "HKEY_CLASSES_ROOT\CLSID".
    const std::string_view parent = AllButLastPart(finding.keyPath);
    return parent.empty() ? finding.rootName : finding.rootName + "\\" + std::string(parent);
}

const char* FateText(TFate fate) {
    switch (fate) {
        case TFate::Found: return "found, not repaired";
        case TFate::Ended: return "process ended";
        case TFate::NotEnded: return "process could not be ended";
        case TFate::Quarantined: return "moved into quarantine";
        case TFate::Deleted: return "deleted";
        case TFate::RemovedAtRestart: return "in use; removed when Windows next starts";
        case TFate::AlreadyGone: return "already gone";
        case TFate::Changed: return "no longer what the scan found; left alone";
        case TFate::LeftInPlace: return "could not be removed; left in place";
        case TFate::NotChecked: return "could not be checked; left in place";
    }
    return "";
}

// For display only: the exclusions file has its own words from ExclusionKindWord, such as
// "RegistryKey" without the space.
const char* KindText(TFindingKind kind) {
    switch (kind) {
        case TFindingKind::Process: return "Process";
        case TFindingKind::Cookie: return "Cookie";
        case TFindingKind::File: return "File";
        case TFindingKind::RegistryKey: return "Registry key";
        case TFindingKind::Autostart: return "Autostart";
    }
    return "";
}

// Exclusions store this text and compare later findings with it, so a change to its form would
// stop saved exclusions from matching.
std::string FindingWhere(const TFinding& finding) {
    return finding.kind == TFindingKind::RegistryKey ? finding.rootName + "\\" + finding.keyPath : finding.path;
}

std::string FindingDescription(const TFinding& finding) {
    // A cookie's description stands as the database gives it; the others
    // trail off. The database's texts are in the code page; a row is shown
    // as the program's paths (and key paths) are.
    std::string description = PathOfAnsi(finding.description);
    if (finding.kind != TFindingKind::Cookie) description += "...";
    // Added after the dots, so an unchecked file reads "text... (could not be checked)".
    if (finding.unchecked) description += kCouldNotBeChecked;
    return description;
}

TReportRow RowOf(const TFinding& finding) {
    std::string description = FindingDescription(finding);
    switch (finding.kind) {
    case TFindingKind::Process:
        // A process shows its image's full path as the caption, since the Location column holds
        // the fixed memory text instead of a folder.
        return {finding.path, kMemoryLocation, description};
    case TFindingKind::Cookie:
    case TFindingKind::File:
    case TFindingKind::RegistryKey:
    case TFindingKind::Autostart:
        break;
    }
    return {FindingName(finding), FindingFolder(finding), description};
}

}  // namespace tw
