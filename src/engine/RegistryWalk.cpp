/*
 * Recurses through a registry subtree by child handles, using the path text below the first key
 * only for the callbacks. Stopped, ProcessMessages and OnKey are called untested, so they must be
 * set first; OnNotWalked may stay empty.
 */
#include "engine/RegistryWalk.h"

#include "win/RegKey.h"

namespace tw {

void TRegistryWalk::Walk(HKEY root, const std::string& path) {
    if (path.empty() || path.find("\\\\") != std::string::npos || Stopped()) return;
    RegKey key;
    if (key.OpenSteps(root, path, KEY_READ)) WalkBelow(root, key, path);
    else ProcessMessages();  // the window runs between walks all the same
}

void TRegistryWalk::WalkBelow(HKEY root, const RegKey& key, const std::string& path) {
    ProcessMessages();
    const std::vector<std::string> names = key.ChildNames();
    for (const std::string& name : names) {
        if (Stopped()) break;
        OnKey(root, path, name);
    }
    // With A and B here and C below A, OnKey gets A, B, then C.
    for (const std::string& name : names) {
        if (Stopped()) break;
        RegKey child;
        if (child.OpenChild(key.get(), name, KEY_READ)) {
            WalkBelow(root, child, path + "\\" + name);
        } else if (OnNotWalked) {
            OnNotWalked(root, path + "\\" + name);  // access denied, or gone since the listing
        }
    }
    ProcessMessages();
}

}  // namespace tw
