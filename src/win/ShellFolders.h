#pragma once
// The shell's folders: a special folder's path, and the folder browser.

#include <windows.h>

#include <optional>
#include <string>

namespace tw {

// The file-system path of a special folder (CSIDL_COOKIES, ...); nothing
// when the shell cannot name it.
std::optional<std::string> SpecialFolderPath(int csidl);

// The shell's folder browser, rooted at My Computer, showing the selected
// folder's path under the title and offering no new-folder button. It opens
// with selected chosen (when not empty). The chosen folder's path, or
// nothing when cancelled or when what was chosen has no path.
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& selected);

}  // namespace tw
