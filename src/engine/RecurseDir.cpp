#include "engine/RecurseDir.h"

#include "base/Text.h"
#include "sys/PathFind.h"

#include <windows.h>

namespace tw {

namespace {

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

bool TRecurseDir::Skips(const std::string& folder) const {
    for (const std::string& alias : Aliases)
        if (SameName(alias, folder)) return true;
    for (const std::string& walked : Walked)
        if (SameName(walked, folder)) return true;
    return false;
}

void TRecurseDir::Walk() {
    // Copied: OnEnd may set the next Directory and walk again.
    const std::string top = Directory;
    // No folder names no place; "\" would walk the current drive's root.
    if (!top.empty()) WalkFolder(top);
    if (OnEnd) OnEnd();
}

void TRecurseDir::WalkFolder(const std::string& folder) {
    if (Stopped && Stopped()) return;
    if (OnDirFound) OnDirFound(folder);
    // One buffer for the folder and each entry's path, so a file costs no
    // allocation of its own.
    std::string path = folder;
    if (path.back() != '\\') path += '\\';
    const size_t base = path.size();

    // Wide on the NT family: a name outside the code page would come back
    // from the ANSI listing as question marks, a folder nothing can open.
    TPathFind listing(path + Mask);
    if (!listing) {
        // No entry matching the mask is an empty folder, not a failure.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES && OnNotWalked) OnNotWalked(folder);
        return;
    }
    do {
        if (Stopped && Stopped()) break;
        const TFoundEntry& entry = listing.entry();
        path.resize(base);
        path += entry.name;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (IsDotEntry(entry.name)) continue;
            // A junction or symbolic link may lead back up the tree, or to
            // a folder walked elsewhere: the walk never follows one.
            if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
            if (Skips(path)) continue;
            if (RecurseSubDirs) WalkFolder(path);
        } else if (OnFileFound) {
            OnFileFound(path);
        }
    } while (listing.Next());
}

}  // namespace tw
