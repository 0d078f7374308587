/*
 * Works from a fresh process snapshot on each call, either to collect distinct image paths or to
 * end the processes that run from one path.
 */
#include "monitor/ProcessImages.h"

#include "base/FileIo.h"
#include "base/Text.h"
#include "monitor/EnumProcs.h"

#include <algorithm>

namespace tw {

void ListRunningImages(std::vector<std::string>& images) {
    const TProcessList list;
    for (int i = 0; i < list.Count(); ++i) {
        const TProcess& p = *list.Items(i);
        // Without a folder, FullPath would be a bare file name and not a place on disk.
        if (p.ModuleCount() == 0 || p.Path.empty()) continue;
        const std::string full = p.FullPath();
        if (!IsFile(full)) continue;
        // Entries the caller already had in the list count as known too.
        const bool known = std::any_of(images.begin(), images.end(),
                                       [&](const std::string& s) { return SameName(s, full); });
        if (!known) images.push_back(full);
    }
}

bool TerminateByPath(const std::string& path) {
    const TProcessList list;
    bool result = false;
    for (int i = 0; i < list.Count(); ++i) {
        const TProcess& p = *list.Items(i);
        if (UpperCaseAscii(p.FullPath()) == UpperCaseAscii(path)) result = p.Terminate();
    }
    return result;
}

}  // namespace tw
