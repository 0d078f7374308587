#pragma once
// Functions that not every Windows this program is for exports. The
// product must load on Windows 98 and NT 4.0, and one static import that
// the system lacks stops it before the first line runs; so these are
// reached by name when needed, and every caller has a fallback for a null
// entry that keeps its feature working. Tests pretend to be on the oldest
// system to run the fallbacks through the same code.

#include <windows.h>

namespace tw {

inline bool g_pretendOldestSystem = false;

inline void PretendOldestSystem(bool on) { g_pretendOldestSystem = on; }

// The entry point, or null when the library or the function is missing.
// A library loaded here stays loaded for the rest of the run.
template <typename F>
F OptionalEntry(const char* library, const char* name) {
    if (g_pretendOldestSystem) return nullptr;
    HMODULE module = GetModuleHandleA(library);
    if (!module) module = LoadLibraryA(library);
    if (!module) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace tw
