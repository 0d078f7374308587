#pragma once
// The registry walk of a scan: every subkey name below a key, level by
// level. A key's names are all handed on before any of them is walked
// into, and the key is closed before its subkeys are walked, so one key is
// open at a time whatever the depth; only the names of each open level are
// held. A key handed on is still walked into.
//
// Re-entrancy: OnKey and ProcessMessages let the window process messages,
// where Stop may set the flag Stopped reads; the walk then finishes the
// name at hand, skips the rest and its descents, and unwinds.

#include <windows.h>

#include <functional>
#include <string>

namespace tw {

class TRegistryWalk {
public:
    std::function<bool()> Stopped;
    std::function<void()> ProcessMessages;
    // A subkey name met directly below root\path.
    std::function<void(HKEY root, const std::string& path, const std::string& name)> OnKey;

    // Walks the subkeys of the key at path below root (no leading
    // backslash). A path with an empty key name in it, and a key that does
    // not exist or cannot be opened, give nothing.
    void Walk(HKEY root, const std::string& path);
};

}  // namespace tw
