#pragma once
// Folder listings of paths of the program's.

#include "sys/Handle.h"

#include <windows.h>

#include <string>

namespace tw {

// One entry of a folder listing, its name a path part of the program's.
struct TFoundEntry {
    std::string name;
    DWORD attributes = 0;
    unsigned long long size = 0;  // a file's length in bytes
};

// A folder listing through the wide or the ANSI functions; the pattern is
// a path of the program's ("C:\Folder\*.*").
class TPathFind {
public:
    explicit TPathFind(const std::string& pattern);

    explicit operator bool() const { return handle_.valid(); }
    const TFoundEntry& entry() const { return entry_; }

    bool Next();

private:
    void Take(const WIN32_FIND_DATAW& data);
    void Take(const WIN32_FIND_DATAA& data);

    UniqueFind handle_;
    TFoundEntry entry_;
};

}  // namespace tw
