#include "engine/RecurseDir.h"

#include "win/Handle.h"

#include <windows.h>

namespace tw {

namespace {

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

void TRecurseDir::Walk() {
    // Copied: OnEnd may set the next Directory and walk again.
    const std::string top = Directory;
    // No folder names no place; "\" would walk the current drive's root.
    if (!top.empty()) WalkFolder(top);
    if (OnEnd) OnEnd();
}

void TRecurseDir::WalkFolder(const std::string& folder) {
    if (WalkStopped) return;
    if (OnDirFound) OnDirFound(folder);
    // One buffer for the folder and each entry's path, so a file costs no
    // allocation of its own.
    std::string path = folder;
    if (path.back() != '\\') path += '\\';
    const size_t base = path.size();

    WIN32_FIND_DATAA entry;
    const UniqueFind listing(FindFirstFileA((path + Mask).c_str(), &entry));
    if (!listing) return;  // unlistable: no entries, no message
    do {
        if (WalkStopped) break;
        path.resize(base);
        path += entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (IsDotEntry(entry.cFileName)) continue;
            // A junction or symbolic link may lead back up the tree, or to
            // a folder walked elsewhere: the walk never follows one.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
            if (RecurseSubDirs) WalkFolder(path);
        } else if (OnFileFound) {
            OnFileFound(path);
        }
    } while (FindNextFileA(listing.get(), &entry));
}

}  // namespace tw
