#pragma once
// The only two ways the rest of the program looks at or ends processes.

#include <string>
#include <vector>

namespace tw {

// Appends the distinct full paths (compared without case) of the image
// files of the running processes that have modules, a folder, and an
// image file still on disk. A snapshot that cannot be taken travels up.
void ListRunningImages(std::vector<std::string>& images);

// Ends every running process whose image has this path (compared in
// upper case). The result is that of the last one ended; false when none
// matched.
bool TerminateByPath(const std::string& path);

}  // namespace tw
