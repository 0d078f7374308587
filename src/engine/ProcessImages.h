#pragma once
// The only ways the rest of the program looks at or ends processes.

#include <windows.h>

#include <string>
#include <vector>

namespace tw {

// One running image file and the processes a snapshot saw running it.
struct TRunningImage {
    std::string Path;
    std::vector<DWORD> ProcessIds;
};

// The distinct images (paths compared without case) of the running
// processes that have modules, a folder, and an image file still on disk,
// in snapshot order, from one snapshot. A snapshot that cannot be taken
// travels up.
std::vector<TRunningImage> RunningImages();

// The same paths alone, appended to images.
void ListRunningImages(std::vector<std::string>& images);

// Ends every running process whose image has this path (compared in
// upper case), from a snapshot of its own. The result is that of the last
// one ended; false when none matched.
bool TerminateByPath(const std::string& path);

// Ends the processes the image's snapshot saw, without a new snapshot;
// the result is that of the last one, false when there were none.
bool TerminateImage(const TRunningImage& image);

}  // namespace tw
