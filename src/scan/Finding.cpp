/*
 * Turns a finding into the name, place and description of a report row. Names and folders come
 * from cutting a path at its last backslash: the key path for registry keys, the file path
 * otherwise. RowOf puts the parts together, but gives a process its full path and a fixed
 * location.
 */
#include "scan/Finding.h"

namespace tw {

namespace {

std::string_view LastPart(std::string_view path) {
    const size_t cut = path.find_last_of('\\');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Without a backslash this is empty, while LastPart gives the whole text.
std::string_view AllButLastPart(std::string_view path) {
    const size_t cut = path.find_last_of('\\');
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

}  // namespace

std::string FindingName(const TFinding& finding) {
    return std::string(LastPart(finding.kind == TFindingKind::RegistryKey ? finding.keyPath : finding.path));
}

std::string FindingFolder(const TFinding& finding) {
    if (finding.kind != TFindingKind::RegistryKey) return std::string(AllButLastPart(finding.path));
    const std::string_view parent = AllButLastPart(finding.keyPath);
    // The key "CLSID" has no parent, so its folder is the root name alone, with no trailing
    // backslash.
    return parent.empty() ? finding.rootName : finding.rootName + "\\" + std::string(parent);
}

TReportRow RowOf(const TFinding& finding) {
    // A cookie's description stands as the database gives it; the others
    // trail off.
    std::string description = finding.description;
    if (finding.kind != TFindingKind::Cookie) description += "...";
    if (finding.unchecked) description += kCouldNotBeChecked;
    switch (finding.kind) {
    case TFindingKind::Process:
        return {finding.path, kMemoryLocation, description};
    case TFindingKind::Cookie:
    case TFindingKind::File:
    case TFindingKind::RegistryKey:
        break;
    }
    return {FindingName(finding), FindingFolder(finding), description};
}

}  // namespace tw
