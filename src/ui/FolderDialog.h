#pragma once
// The folder browser as a component: it remembers the folder confirmed
// last time and opens on it the next time.

#include "ui/Application.h"

#include <string>

namespace tw {

class TFolderDialog {
public:
    std::string Title;
    std::string Folder;  // confirmed last time; empty before the first

    // Shows the browser; true, with Folder set, when the user confirmed.
    bool Execute(HWND owner) {
        auto chosen = Application().dialogs().BrowseForFolder(owner, Title, Folder);
        if (!chosen) return false;
        Folder = std::move(*chosen);
        return true;
    }
};

}  // namespace tw
