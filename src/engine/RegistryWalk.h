#pragma once
// The registry walk of a scan: every subkey name below a key, level by
// level. A key's names are all handed on before any of them is walked
// into; each subkey is opened from its parent's handle, by its name as the
// program's text (UTF-8 through the wide calls on the NT family), so
// neither the depth nor a name outside the code page stops the walk. One
// key is open per level, and only the names of each open level are held.
// A key handed on is still walked into.
//
// Re-entrancy: OnKey and ProcessMessages let the window process messages,
// where Stop may set the flag Stopped reads; the walk then finishes the
// name at hand, skips the rest and its descents, and unwinds.

#include <windows.h>

#include <functional>
#include <string>

namespace tw {

class RegKey;

class TRegistryWalk {
public:
    std::function<bool()> Stopped;
    std::function<void()> ProcessMessages;
    // A subkey name met directly below root\path, both as the program's text.
    std::function<void(HKEY root, const std::string& path, const std::string& name)> OnKey;
    // A key listed that could not be opened to walk below it.
    std::function<void(HKEY root, const std::string& path)> OnNotWalked;

    // Walks the subkeys of the key at path below root (no leading
    // backslash). A path with an empty key name in it, and a key that does
    // not exist or cannot be opened, give nothing.
    void Walk(HKEY root, const std::string& path);

private:
    void WalkBelow(HKEY root, const RegKey& key, const std::string& path);
};

}  // namespace tw
