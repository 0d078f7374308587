#pragma once
// Functions that not every Windows this program is for exports. The
// product must load on Windows 98 and NT 4.0, and one static import that
// the system lacks stops it before the first line runs; so these are
// reached by name when needed, and every caller has a fallback for a null
// entry that keeps its feature working. Tests pretend to be on the oldest
// system to run the fallbacks through the same code.

#include <windows.h>

#include <map>
#include <string>
#include <type_traits>

namespace tw {

inline bool g_pretendOldestSystem = false;

inline void PretendOldestSystem(bool on) { g_pretendOldestSystem = on; }

// Whether the system is of the NT family (never while pretending to be
// Windows 98).
inline bool IsNtFamily() {
    static const bool nt = [] {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof info;
        return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }();
    return nt && !g_pretendOldestSystem;
}

// The library, loaded on first use and kept for the rest of the run; null
// when the system has none. A missing library is looked for once only: a
// picture drawn at every paint must not search the disk each time. Used
// on the user-interface thread only.
inline HMODULE OptionalLibrary(const char* library) {
    static std::map<std::string, HMODULE> known;
    const auto found = known.find(library);
    if (found != known.end()) return found->second;
    HMODULE module = GetModuleHandleA(library);
    if (!module) module = LoadLibraryA(library);
    known.emplace(library, module);
    return module;
}

// Whether F is a pointer to a procedure with the system's calling
// convention. On i686 a call through a pointer without WINAPI leaves the
// arguments on the stack for a callee that has already popped them: the
// first call crashes. On x86_64 there is one convention, so this accepts
// every function pointer and only the 32-bit build can refuse one.
template <typename F>
struct IsSystemProcedure : std::false_type {};
template <typename R, typename... Args>
struct IsSystemProcedure<R(WINAPI*)(Args...)> : std::true_type {};

// The export name of module as F, or null. GetProcAddress gives every
// export one type, so the pointer must be converted; F is checked instead.
template <typename F>
F SystemEntry(HMODULE module, const char* name) {
    static_assert(IsSystemProcedure<F>::value, "a system export is called with WINAPI");
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The entry point, or null when the library or the function is missing.
template <typename F>
F OptionalEntry(const char* library, const char* name) {
    if (g_pretendOldestSystem) return nullptr;
    HMODULE module = OptionalLibrary(library);
    if (!module) return nullptr;
    return SystemEntry<F>(module, name);
}

}  // namespace tw
