/*
 * Carries out each file operation through a wide kernel32 function when its entry is not null,
 * widening the path with SystemPath on the way. With a null entry, off the NT family, the path's
 * bytes go unchanged to the ANSI function, because they are already in the code page there.
 * Results and failures are the system's own, with BOOL turned into bool.
 */
#include "sys/PathFile.h"

#include "sys/LongPath.h"
#include "sys/OptionalEntry.h"
#include "sys/WideEntry.h"

namespace tw {

namespace path_detail {
namespace {
// Each line defines a function named after the export plus Entry, such as CreateFileWEntry(). The
// unnamed namespace keeps these private to this file, and the enclosing path_detail is where the
// macro finds Kernel.
TW_WIDE_ENTRY(CreateFileW, HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE))
TW_WIDE_ENTRY(GetFileAttributesW, DWORD(WINAPI*)(LPCWSTR))
TW_WIDE_ENTRY(GetFileAttributesExW, BOOL(WINAPI*)(LPCWSTR, GET_FILEEX_INFO_LEVELS, LPVOID))
TW_WIDE_ENTRY(DeleteFileW, BOOL(WINAPI*)(LPCWSTR))
TW_WIDE_ENTRY(MoveFileW, BOOL(WINAPI*)(LPCWSTR, LPCWSTR))
TW_WIDE_ENTRY(MoveFileExW, BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD))
TW_WIDE_ENTRY(CreateDirectoryW, BOOL(WINAPI*)(LPCWSTR, LPSECURITY_ATTRIBUTES))
TW_WIDE_ENTRY(RemoveDirectoryW, BOOL(WINAPI*)(LPCWSTR))
}  // namespace
}  // namespace path_detail

// Failure is INVALID_HANDLE_VALUE, not null, and the caller owns the handle it gets.
HANDLE PathCreateFile(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (auto wide = path_detail::CreateFileWEntry())
        return wide(SystemPath(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// INVALID_FILE_ATTRIBUTES means failure; test for it before testing single bits, since it has all
// of them set.
DWORD PathAttributes(const std::string& path) {
    if (auto wide = path_detail::GetFileAttributesWEntry()) return wide(SystemPath(path).c_str());
    return GetFileAttributesA(path.c_str());
}

bool PathAttributesEx(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    if (auto wide = path_detail::GetFileAttributesExWEntry())
        return wide(SystemPath(path).c_str(), GetFileExInfoStandard, &data) != FALSE;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
}

bool PathDeleteFile(const std::string& path) {
    if (auto wide = path_detail::DeleteFileWEntry()) return wide(SystemPath(path).c_str()) != FALSE;
    return DeleteFileA(path.c_str()) != FALSE;
}

bool PathMoveFile(const std::string& from, const std::string& to) {
    if (auto wide = path_detail::MoveFileWEntry()) return wide(SystemPath(from).c_str(), SystemPath(to).c_str()) != FALSE;
    return MoveFileA(from.c_str(), to.c_str()) != FALSE;
}

bool PathMoveFileEx(const std::string& from, const std::string& to, DWORD flags) {
    if (auto wide = path_detail::MoveFileExWEntry())
        return wide(SystemPath(from).c_str(), SystemPath(to).c_str(), flags) != FALSE;
    using MoveFileExFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    // Reached through OptionalEntry, whose library map has no lock, so off the NT family this
    // belongs on the user-interface thread.
    if (auto ansi = OptionalEntry<MoveFileExFn>("kernel32.dll", "MoveFileExA"))
        return ansi(from.c_str(), to.c_str(), flags) != FALSE;
    // Set by hand because no system call was made here, and GetLastError would otherwise still
    // hold an older error.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

bool PathCreateDirectory(const std::string& path) {
    if (auto wide = path_detail::CreateDirectoryWEntry()) return wide(SystemPath(path).c_str(), nullptr) != FALSE;
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
}

// The system removes only an empty folder, so its contents must go first.
bool PathRemoveDirectory(const std::string& path) {
    if (auto wide = path_detail::RemoveDirectoryWEntry()) return wide(SystemPath(path).c_str()) != FALSE;
    return RemoveDirectoryA(path.c_str()) != FALSE;
}

}  // namespace tw
