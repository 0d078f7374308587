#pragma once
// The baseline: what the check listed when the user said "this is my
// machine as I want it", kept in Baseline.txt in the program's folder, one
// line an entry: its group's word, its place and its fingerprint
// (CheckEntryPlace, CheckEntryFingerprint), tab-separated, with a tab, a
// line break or a percent sign in a place written as %09, %0A, %0D, %25.
// Every later check marks an entry whose place is not there as new, and
// one whose fingerprint differs as changed.
//
// The file is input like any other: a line that does not read is skipped,
// and it is read up to a bound. It is written in one step (the old file or
// the new one, whole). Portable.

#include "check/CheckEntry.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tw {

constexpr char kBaselineFileName[] = "Baseline.txt";
constexpr size_t kMaxBaselineLength = 32 * 1024 * 1024;

class TCheckBaseline {
public:
    TCheckBaseline() = default;
    explicit TCheckBaseline(std::string path) : path_(std::move(path)) {}

    // Reads the file; a missing or unreadable one is no baseline.
    void Load();
    // The entries become the baseline, written in one step; false when the
    // file could not be written (the old one then stands, and so does the
    // baseline in memory).
    bool Save(const std::vector<TCheckEntry>& entries);
    // Whether there is a baseline at all: without one nothing is new.
    bool Exists() const { return exists_; }
    // New, Changed or None for this entry.
    TCheckVerdict Compare(const TCheckEntry& entry) const;
    // Takes one entry in (the guard's "allow"), written in one step.
    bool Allow(const TCheckEntry& entry);

    std::string Render() const;
    void Parse(std::string_view text);
    const std::string& Path() const { return path_; }

private:
    struct TItem {
        std::string group;  // CheckGroupWord
        std::string place;
        std::string fingerprint;
    };
    void Put(TItem item);
    std::string path_;
    bool exists_ = false;
    std::vector<TItem> items_;  // in the file's order
    // group word, a tab and the upper-cased place (the registry's names,
    // and Windows's file names, are compared without regard to case) to
    // its place in items_
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace tw
