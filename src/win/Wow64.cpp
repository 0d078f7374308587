/*
 * Looks up each kernel32 call by name and tests the result before use, so a system lacking one
 * yields false or an empty string. Both path functions first ask IsWow64 about the current
 * process.
 */
#include "win/Wow64.h"

#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"

namespace tw {

bool IsWow64(HANDLE process) {
    // Windows XP SP2 and later; before them no 64-bit Windows ran 32-bit
    // programs this way that the product is for.
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    static const auto isWow64 = OptionalEntry<IsWow64ProcessFn>("kernel32.dll", "IsWow64Process");
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(process, &wow64) && wow64;
}

std::string SystemFolderAlias() {
    if (!IsWow64(GetCurrentProcess())) return {};
    // Below a Windows folder of any length.
    using GetSystemDirectoryFn = UINT(WINAPI*)(LPWSTR, UINT);
    static const auto folderOf = OptionalEntry<GetSystemDirectoryFn>("kernel32.dll", "GetSystemDirectoryW");
    if (!folderOf) return {};
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const UINT n = folderOf(&folder[0], static_cast<UINT>(folder.size()));
        if (n == 0) return {};
        // On success n leaves out the terminator (19 for C:\Windows\System32); a short buffer
        // gives the size needed instead, so the loop grows it and asks again.
        if (n < folder.size()) return PathOfWide(folder.c_str(), static_cast<int>(n));
        folder.assign(n + 1, L'\0');
    }
}

std::string ImageOfWiderProcess(HANDLE process) {
    // With this process under WOW64, Windows is 64-bit, so a process not under it is taken as
    // 64-bit.
    if (!IsWow64(GetCurrentProcess()) || IsWow64(process)) return {};
    using QueryImageFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
    static const auto query = OptionalEntry<QueryImageFn>("kernel32.dll", "QueryFullProcessImageNameW");
    if (!query) return {};
    std::wstring image(32768, L'\0');
    // Goes in as the capacity in characters, comes back as the length without the terminator.
    DWORD size = static_cast<DWORD>(image.size());
    if (!query(process, 0, &image[0], &size) || size == 0 || size >= image.size()) return {};
    return PathOfWide(image.c_str(), static_cast<int>(size));
}

}  // namespace tw
