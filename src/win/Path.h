#pragma once
// Paths at the system's boundary. Inside the program a path is UTF-8 on
// the NT family and the ANSI code page on Windows 98; only here is it
// turned into what the system takes. On NT the wide functions are used,
// so a folder named outside the code page (Cyrillic on a Western system,
// CJK) opens, and an absolute path too long for the old limit gets the
// \\?\ form. Windows 98's file system has no Unicode names, and the ANSI
// functions are all it has.
//
// The wide functions are reached by name: the product's import table must
// stay within what Windows 98 and NT 4.0 export, and 98's kernel32 has
// most of them only as stubs anyway. Entries are resolved in
// function-local statics (the scan thread asks too, and the runtime guards
// those), not in OptionalEntry's map, which is the window thread's.

#include "win/OptionalEntry.h"

#include <windows.h>

#include <string>

namespace tw {

// Whether the program's paths are UTF-8 (the NT family) or ANSI text.
inline bool PathsAreUtf8() { return IsNtFamily(); }

inline std::wstring WideOfUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

inline std::string Utf8OfWide(const wchar_t* text, int length = -1) {
    if (length < 0) length = static_cast<int>(wcslen(text));
    if (length == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    return out;
}

inline std::wstring WideOfAnsi(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

// The text in the ANSI code page. A character with no form there makes
// lost true: no near letter is put in its place (WC_NO_BEST_FIT_CHARS), so
// a name that cannot be written in the code page is never taken for one
// that can.
inline std::string AnsiOfWide(const std::wstring& text, bool& lost) {
    lost = false;
    if (text.empty()) return {};
    BOOL usedDefault = FALSE;
    const int length = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr,
                                      &usedDefault);
    if (n <= 0) {
        lost = true;
        return {};
    }
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, &out[0], n, nullptr, &usedDefault);
    lost = usedDefault != FALSE;
    return out;
}

// A path of the program's as ANSI text, for what is kept in the code page
// (the database's names); lost as in AnsiOfWide. On Windows 98 it already is.
inline std::string AnsiOfPath(const std::string& path, bool& lost) {
    lost = false;
    if (!PathsAreUtf8()) return path;
    return AnsiOfWide(WideOfUtf8(path), lost);
}

// ANSI text (an old index, a setting written by an older build) as a path
// of the program's.
inline std::string PathOfAnsi(const std::string& text) {
    if (!PathsAreUtf8()) return text;
    const std::wstring wide = WideOfAnsi(text);
    return Utf8OfWide(wide.c_str(), static_cast<int>(wide.size()));
}

// A path the system gives back in wide characters, as a path of the
// program's.
inline std::string PathOfWide(const wchar_t* text, int length = -1) { return Utf8OfWide(text, length); }

// The wide form the NT functions take. An absolute path gets the \\?\ form
// (\\?\UNC\ for a share), which the system takes as it is: without it a
// name that ends in a dot or a blank (which exists, made through that
// form) is cut short and names another file or none, and a path past the
// old limit is refused. The form resolves nothing, so a path with forward
// slashes, doubled backslashes or "." and ".." parts, as a user may type
// one, is left to the system as it is unless it is too long for that.
inline std::wstring SystemPath(const std::string& path) {
    std::wstring wide = WideOfUtf8(path);
    const bool drive = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\';
    const bool share = wide.size() >= 3 && wide[0] == L'\\' && wide[1] == L'\\' && wide[2] != L'?' && wide[2] != L'.';
    if (!drive && !share) return wide;
    // Kept below MAX_PATH with room for a folder's "\*.*" and an 8.3 name:
    // CreateDirectory's own limit is MAX_PATH - 12.
    const bool typed = wide.find(L'/') != std::wstring::npos || wide.find(L"\\\\", 2) != std::wstring::npos ||
                       wide.find(L"\\.\\") != std::wstring::npos ||
                       wide.find(L"\\..\\") != std::wstring::npos ||
                       (wide.size() >= 2 && wide.compare(wide.size() - 2, 2, L"\\.") == 0) ||
                       (wide.size() >= 3 && wide.compare(wide.size() - 3, 3, L"\\..") == 0);
    if (typed && wide.size() < MAX_PATH - 12) return wide;
    return drive ? L"\\\\?\\" + wide : L"\\\\?\\UNC\\" + wide.substr(2);
}

namespace path_detail {

// Resolved whatever the system: a test that pretends to be on Windows 98
// first must not leave the entry null for the rest of the run. Windows
// 98's stubs are never called, as every use asks IsNtFamily.
template <typename F>
F Kernel(const char* name) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? SystemEntry<F>(kernel, name) : nullptr;
}

// One resolved entry per name; the static in each instantiation is
// initialised once, under the runtime's guard.
#define TW_WIDE_ENTRY(Name, ...)                       \
    using Name##Fn = __VA_ARGS__;                       \
    inline Name##Fn Name##Entry() {                     \
        static const Name##Fn entry = Kernel<Name##Fn>(#Name); \
        return IsNtFamily() ? entry : nullptr;          \
    }
TW_WIDE_ENTRY(CreateFileW, HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE))
TW_WIDE_ENTRY(GetFileAttributesW, DWORD(WINAPI*)(LPCWSTR))
TW_WIDE_ENTRY(GetFileAttributesExW, BOOL(WINAPI*)(LPCWSTR, GET_FILEEX_INFO_LEVELS, LPVOID))
TW_WIDE_ENTRY(DeleteFileW, BOOL(WINAPI*)(LPCWSTR))
TW_WIDE_ENTRY(MoveFileW, BOOL(WINAPI*)(LPCWSTR, LPCWSTR))
TW_WIDE_ENTRY(MoveFileExW, BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD))
TW_WIDE_ENTRY(CreateDirectoryW, BOOL(WINAPI*)(LPCWSTR, LPSECURITY_ATTRIBUTES))
TW_WIDE_ENTRY(RemoveDirectoryW, BOOL(WINAPI*)(LPCWSTR))
TW_WIDE_ENTRY(FindFirstFileW, HANDLE(WINAPI*)(LPCWSTR, LPWIN32_FIND_DATAW))
TW_WIDE_ENTRY(FindNextFileW, BOOL(WINAPI*)(HANDLE, LPWIN32_FIND_DATAW))
TW_WIDE_ENTRY(GetWindowsDirectoryW, UINT(WINAPI*)(LPWSTR, UINT))
TW_WIDE_ENTRY(GetTempPathW, DWORD(WINAPI*)(DWORD, LPWSTR))
TW_WIDE_ENTRY(GetModuleFileNameW, DWORD(WINAPI*)(HMODULE, LPWSTR, DWORD))
TW_WIDE_ENTRY(GetTempFileNameW, UINT(WINAPI*)(LPCWSTR, LPCWSTR, UINT, LPWSTR))
TW_WIDE_ENTRY(GetShortPathNameW, DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD))
TW_WIDE_ENTRY(CompareStringW, int(WINAPI*)(LCID, DWORD, LPCWSTR, int, LPCWSTR, int))
#undef TW_WIDE_ENTRY

}  // namespace path_detail

inline HANDLE PathCreateFile(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (auto wide = path_detail::CreateFileWEntry())
        return wide(SystemPath(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

inline DWORD PathAttributes(const std::string& path) {
    if (auto wide = path_detail::GetFileAttributesWEntry()) return wide(SystemPath(path).c_str());
    return GetFileAttributesA(path.c_str());
}

inline bool PathAttributesEx(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    if (auto wide = path_detail::GetFileAttributesExWEntry())
        return wide(SystemPath(path).c_str(), GetFileExInfoStandard, &data) != FALSE;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
}

inline bool PathDeleteFile(const std::string& path) {
    if (auto wide = path_detail::DeleteFileWEntry()) return wide(SystemPath(path).c_str()) != FALSE;
    return DeleteFileA(path.c_str()) != FALSE;
}

inline bool PathMoveFile(const std::string& from, const std::string& to) {
    if (auto wide = path_detail::MoveFileWEntry()) return wide(SystemPath(from).c_str(), SystemPath(to).c_str()) != FALSE;
    return MoveFileA(from.c_str(), to.c_str()) != FALSE;
}

// MoveFileEx; sets ERROR_CALL_NOT_IMPLEMENTED and answers false where the
// system has none (the Windows 95 family).
inline bool PathMoveFileEx(const std::string& from, const std::string& to, DWORD flags) {
    if (auto wide = path_detail::MoveFileExWEntry())
        return wide(SystemPath(from).c_str(), SystemPath(to).c_str(), flags) != FALSE;
    using MoveFileExFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    if (auto ansi = OptionalEntry<MoveFileExFn>("kernel32.dll", "MoveFileExA"))
        return ansi(from.c_str(), to.c_str(), flags) != FALSE;
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

inline bool PathCreateDirectory(const std::string& path) {
    if (auto wide = path_detail::CreateDirectoryWEntry()) return wide(SystemPath(path).c_str(), nullptr) != FALSE;
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
}

inline bool PathRemoveDirectory(const std::string& path) {
    if (auto wide = path_detail::RemoveDirectoryWEntry()) return wide(SystemPath(path).c_str()) != FALSE;
    return RemoveDirectoryA(path.c_str()) != FALSE;
}

// One entry of a folder listing, its name a path part of the program's.
struct TFoundEntry {
    std::string name;
    DWORD attributes = 0;
};

// A folder listing through the wide or the ANSI functions; the pattern is
// a path of the program's ("C:\Folder\*.*").
class TPathFind {
public:
    explicit TPathFind(const std::string& pattern) {
        if (auto wide = path_detail::FindFirstFileWEntry()) {
            WIN32_FIND_DATAW data;
            handle_ = wide(SystemPath(pattern).c_str(), &data);
            if (Valid()) Take(data);
        } else {
            WIN32_FIND_DATAA data;
            handle_ = FindFirstFileA(pattern.c_str(), &data);
            if (Valid()) Take(data);
        }
    }
    ~TPathFind() {
        if (Valid()) FindClose(handle_);
    }
    TPathFind(const TPathFind&) = delete;
    TPathFind& operator=(const TPathFind&) = delete;

    explicit operator bool() const { return Valid(); }
    const TFoundEntry& entry() const { return entry_; }

    bool Next() {
        if (auto wide = path_detail::FindNextFileWEntry()) {
            WIN32_FIND_DATAW data;
            if (!wide(handle_, &data)) return false;
            Take(data);
        } else {
            WIN32_FIND_DATAA data;
            if (!FindNextFileA(handle_, &data)) return false;
            Take(data);
        }
        return true;
    }

private:
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void Take(const WIN32_FIND_DATAW& data) {
        entry_.name = PathOfWide(data.cFileName);
        entry_.attributes = data.dwFileAttributes;
    }
    void Take(const WIN32_FIND_DATAA& data) {
        entry_.name = data.cFileName;
        entry_.attributes = data.dwFileAttributes;
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    TFoundEntry entry_;
};

// The Windows folder, of any length; empty when the system does not say.
inline std::string WindowsFolder() {
    if (auto wide = path_detail::GetWindowsDirectoryWEntry()) {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            const UINT n = wide(&buffer[0], static_cast<UINT>(buffer.size()));
            if (n == 0) return {};
            if (n < buffer.size()) return PathOfWide(buffer.c_str(), static_cast<int>(n));
            buffer.assign(n + 1, L'\0');
        }
    }
    char buffer[MAX_PATH + 1] = "";
    const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return {};
    return std::string(buffer, n);
}

// The folder for temporary files, ending in a backslash; empty when the
// system does not say.
inline std::string TempFolder() {
    if (auto wide = path_detail::GetTempPathWEntry()) {
        std::wstring buffer(MAX_PATH + 1, L'\0');
        for (;;) {
            const DWORD n = wide(static_cast<DWORD>(buffer.size()), &buffer[0]);
            if (n == 0) return {};
            if (n < buffer.size()) return PathOfWide(buffer.c_str(), static_cast<int>(n));
            buffer.assign(n + 1, L'\0');
        }
    }
    char buffer[MAX_PATH + 1] = "";
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    if (n == 0 || n >= sizeof buffer) return {};
    return std::string(buffer, n);
}

// A new empty file of a name of the system's choosing in folder; empty
// when none can be made (GetLastError says why).
inline std::string NewTempFileIn(const std::string& folder, const char* prefix) {
    if (auto wide = path_detail::GetTempFileNameWEntry()) {
        // The function's own limit: the folder it takes is no longer than
        // MAX_PATH - 14, whatever its form.
        wchar_t path[MAX_PATH + 1] = L"";
        if (!wide(WideOfUtf8(folder).c_str(), WideOfUtf8(prefix).c_str(), 0, path)) return {};
        return PathOfWide(path);
    }
    char path[MAX_PATH + 1] = "";
    if (!GetTempFileNameA(folder.c_str(), prefix, 0, path)) return {};
    return path;
}

// The full path of the module (null: the program's own file); empty when
// the system does not say.
inline std::string ModulePath(HMODULE module) {
    if (auto wide = path_detail::GetModuleFileNameWEntry()) {
        for (DWORD size = MAX_PATH; size <= 0x10000; size *= 2) {
            std::wstring buffer(size, L'\0');
            const DWORD n = wide(module, &buffer[0], size);
            if (n == 0) return {};
            if (n < size) return PathOfWide(buffer.c_str(), static_cast<int>(n));
        }
        return {};
    }
    for (DWORD size = MAX_PATH; size <= 0x10000; size *= 2) {
        std::string buffer(size, '\0');
        const DWORD n = GetModuleFileNameA(module, &buffer[0], size);
        if (n == 0) return {};
        if (n < size) return buffer.substr(0, n);
    }
    return {};
}

// Two paths of the program's in the order the user's locale sorts them
// (CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN): compared as Unicode on
// the NT family, where their bytes are UTF-8 and the code page's order
// would put their letters anywhere.
inline int ComparePathText(const std::string& a, const std::string& b) {
    if (auto wide = path_detail::CompareStringWEntry()) {
        const std::wstring wa = WideOfUtf8(a), wb = WideOfUtf8(b);
        return wide(LOCALE_USER_DEFAULT, 0, wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                    static_cast<int>(wb.size()));
    }
    return CompareStringA(LOCALE_USER_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1);
}

// The 8.3 form of an existing path, or the path itself when it has none.
inline std::string ShortPathOf(const std::string& path) {
    if (auto wide = path_detail::GetShortPathNameWEntry()) {
        const std::wstring full = SystemPath(path);
        std::wstring buffer(full.size() + MAX_PATH, L'\0');
        const DWORD n = wide(full.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0 || n >= buffer.size()) return path;
        std::wstring shortPath = buffer.substr(0, n);
        if (shortPath.compare(0, 8, L"\\\\?\\UNC\\") == 0) shortPath = L"\\\\" + shortPath.substr(8);
        else if (shortPath.compare(0, 4, L"\\\\?\\") == 0) shortPath = shortPath.substr(4);
        return PathOfWide(shortPath.c_str(), static_cast<int>(shortPath.size()));
    }
    char buffer[MAX_PATH] = "";
    const DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return path;
    return std::string(buffer, n);
}

// The program's arguments (the command line after the program's own
// name) as the program's text: on the NT family from the wide command
// line, so a /report FILE named outside the code page arrives whole.
inline std::string ProgramArguments(const char* ansi) {
    using CommandLineFn = LPWSTR(WINAPI*)();
    static const CommandLineFn wide = path_detail::Kernel<CommandLineFn>("GetCommandLineW");
    if (!PathsAreUtf8() || !wide) return ansi ? ansi : "";
    const wchar_t* p = wide();
    if (!p) return ansi ? ansi : "";
    // The program's name as the system splits it: quoted up to the next
    // quote, else up to the first blank.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return PathOfWide(p);
}

// A path the ANSI functions reach, for the calls that have no wide form
// on every system (the profile functions): the path itself when it is
// ASCII or on Windows 98, its code-page form when it has one, else the
// short form of its folder (of ASCII names, where the file system keeps
// them) with the name.
inline std::string AnsiReachablePath(const std::string& path) {
    bool lost = false;
    const std::string ansi = AnsiOfPath(path, lost);
    if (!lost) return ansi;
    const size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos) return ansi;
    const std::string folder = ShortPathOf(path.substr(0, cut));
    return AnsiOfPath(folder + path.substr(cut), lost);
}

}  // namespace tw
