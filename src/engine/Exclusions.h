#pragma once
// The findings the user chose to always ignore, kept in Exclusions.txt in
// the program's folder: one line each, the kind, where it is and the
// checksum it had, separated by tabs (no file or key name the scan can
// report holds one). An exclusion names exactly what the user saw: a file
// at that path with other bytes (a pest that took the name later) is
// found again, and one without a checksum (a registry key, or a file that
// could not be read) covers only a finding without one.
//
// The file is input like any other: lines that do not read as an
// exclusion are skipped, and it is read up to a bound. It is written in
// one step (the old file or the new one, whole).

#include "engine/Finding.h"

#include <string>
#include <vector>

namespace tw {

constexpr char kExclusionsFileName[] = "Exclusions.txt";

struct TExclusion {
    TFindingKind kind = TFindingKind::File;
    std::string where;     // FindingWhere
    std::string checksum;  // as the finding had it, or empty
};

class TExclusions {
public:
    TExclusions() = default;
    explicit TExclusions(std::string path) : path_(std::move(path)) {}

    // Reads the file; a missing or unreadable one holds nothing.
    void Load();
    // Writes the list in one step; false when it could not be written (the
    // old file then stands).
    bool Save() const;

    bool Covers(const TFinding& finding) const;
    // Adds the finding's exclusion unless one already covers it; false for
    // a key whose name holds a line break, which the file cannot hold.
    bool Add(const TFinding& finding);
    void Remove(size_t index);
    const std::vector<TExclusion>& Items() const { return items_; }
    const std::string& Path() const { return path_; }

    // The file's text, and the list back from it.
    std::string Render() const;
    void Parse(std::string_view text);

private:
    std::string path_;
    std::vector<TExclusion> items_;
};

// "Process", "Cookie", "File", "RegistryKey": the kind's word in the file.
const char* ExclusionKindWord(TFindingKind kind);

}  // namespace tw
