// The compiler's runtime libraries call three
// wide-character functions that Windows 98 does not implement:
// CreateSemaphoreW (the runtime's locks), GetModuleHandleW and LoadLibraryW
// (looking up optional functions of the C library). Their import slots are
// defined here, pointing at narrow stand-ins, so the linker takes these
// instead of importing the system's: every system has the narrow calls,
// and the names the runtime passes are plain ASCII.
#include <windows.h>

#include <string>

namespace {

std::string Narrow(LPCWSTR wide) {
    std::string text;
    if (!wide) return text;
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return text;
    text.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], n, nullptr, nullptr);
    text.resize(static_cast<size_t>(n - 1));
    return text;
}

HANDLE WINAPI NarrowCreateSemaphore(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum, LPCWSTR name) {
    const std::string n = Narrow(name);
    return CreateSemaphoreA(security, initial, maximum, name ? n.c_str() : nullptr);
}

HMODULE WINAPI NarrowGetModuleHandle(LPCWSTR name) {
    const std::string n = Narrow(name);
    return GetModuleHandleA(name ? n.c_str() : nullptr);
}

HMODULE WINAPI NarrowLoadLibrary(LPCWSTR name) {
    const std::string n = Narrow(name);
    return LoadLibraryA(n.c_str());
}

}  // namespace

// The import slots under their linker names: decorated with the argument
// size on 32 bits. The 64-bit build carries them too, so the tests that
// run the program here run these stand-ins.
#if defined(__i386__)
#define IMPORT_SLOT(name, bytes) __asm__("__imp__" #name "@" #bytes)
#else
#define IMPORT_SLOT(name, bytes) __asm__("__imp_" #name)
#endif
extern "C" {
extern decltype(&NarrowCreateSemaphore) const importCreateSemaphoreW IMPORT_SLOT(CreateSemaphoreW, 16);
extern decltype(&NarrowGetModuleHandle) const importGetModuleHandleW IMPORT_SLOT(GetModuleHandleW, 4);
extern decltype(&NarrowLoadLibrary) const importLoadLibraryW IMPORT_SLOT(LoadLibraryW, 4);
decltype(&NarrowCreateSemaphore) const importCreateSemaphoreW = NarrowCreateSemaphore;
decltype(&NarrowGetModuleHandle) const importGetModuleHandleW = NarrowGetModuleHandle;
decltype(&NarrowLoadLibrary) const importLoadLibraryW = NarrowLoadLibrary;
}
