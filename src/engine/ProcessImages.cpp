/*
 * Groups the processes of a snapshot by image path, and ends processes by path or by the ids
 * gathered here. A TRunningImage holds only text and ids, so TerminateImage can use it after the
 * snapshot is gone.
 */
#include "engine/ProcessImages.h"

#include "base/FileIo.h"
#include "base/Text.h"
#include "engine/EnumProcs.h"

#include <algorithm>

namespace tw {

std::vector<TRunningImage> RunningImages() {
    std::vector<TRunningImage> images;
    const TProcessList list;
    for (int i = 0; i < list.Count(); ++i) {
        const TProcess& p = *list.Items(i);
        if (p.ModuleCount() == 0 || p.Path.empty()) continue;
        const std::string full = p.FullPath();
        auto known = std::find_if(images.begin(), images.end(),
                                  [&](const TRunningImage& image) { return SameName(image.Path, full); });
        // Three processes running one file give one entry with three ids.
        if (known != images.end()) {
            known->ProcessIds.push_back(p.ProcessID);
            continue;
        }
        // Reached only for a path not yet listed, so a listed image costs one disk check.
        if (IsFile(full)) images.push_back({full, {p.ProcessID}});
    }
    return images;
}

void ListRunningImages(std::vector<std::string>& images) {
    // Entries the caller already had count too: none is added again in another letter case.
    for (TRunningImage& image : RunningImages())
        if (std::none_of(images.begin(), images.end(),
                         [&](const std::string& s) { return SameName(s, image.Path); }))
            images.push_back(std::move(image.Path));
}

bool TerminateByPath(const std::string& path) {
    const TProcessList list;
    const std::string wanted = UpperCaseAscii(path);
    bool result = false;
    for (int i = 0; i < list.Count(); ++i) {
        const TProcess& p = *list.Items(i);
        // No test for the file on disk here, unlike RunningImages: a process whose image was
        // deleted can still match.
        if (UpperCaseAscii(p.FullPath()) == wanted) result = p.Terminate();
    }
    return result;
}

bool TerminateImage(const TRunningImage& image) {
    bool result = false;
    for (DWORD id : image.ProcessIds) result = TerminateProcessById(id);
    return result;
}

}  // namespace tw
