#pragma once
// Small helpers for tests that work on real files.

#include "refdb/Crypt.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shlwapi.h>
#endif

namespace twtest {

namespace fs = std::filesystem;

// plain enciphered with key, as a database file holds it.
inline std::string Enciphered(const std::string& plain, const tw::TCipherKey& key) {
    std::string out(plain.size(), '\0');
    tw::EncipherBuffer(plain.data(), plain.size(), out.data(), key, out.size());
    return out;
}

// The [Version] section a release tool writes, for a database's plain text.
inline std::string VersionSection(unsigned long long number, const char* released = "2026-12-01") {
    return "[Version]\r\nNumber=" + std::to_string(number) + "\r\nReleased=" + released + "\r\n";
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("twtest" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with its trailing separator, as the program names folders.
    std::string Dir() const {
#ifdef _WIN32
        return path_.string() + "\\";
#else
        return path_.string() + "/";
#endif
    }
    std::string Path(const std::string& name) const { return Dir() + name; }
    const fs::path& FsPath() const { return path_; }

private:
    fs::path path_;
};

#ifdef TARNWICK_SOURCE_DIR
// The source tree, as this process names it.
inline std::string SourceDir() {
#ifdef _WIN32
    return std::string("Z:") + TARNWICK_SOURCE_DIR;  // Wine's view of the build machine
#else
    return TARNWICK_SOURCE_DIR;
#endif
}
#endif

// How many files and folders a folder holds.
inline size_t Entries(const TempDir& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir.FsPath()), {}));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
    SetEnvironmentVariableA(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// The variable that decides where temporary files go.
inline const char* TempVariable() {
#ifdef _WIN32
    return "TMP";
#else
    return "TMPDIR";
#endif
}

#ifdef _WIN32
// Runs a Linux command under Wine (Wine starts Linux programs too); the
// program is named by its Linux path, the arguments are Windows paths,
// handed on as Linux paths. False when it cannot be started; Wine does not
// wait for a Linux program to end, so the caller waits for its effect.
inline bool RunUnix(const char* program, const std::vector<std::string>& options,
                    const std::vector<std::string>& paths) {
    // Wine's own exports, which are CDECL: not the system's convention,
    // so not through SystemEntry.
    using ToUnix = char* (*)(const wchar_t*);
    using ToDos = wchar_t* (*)(const char*);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (!toUnix || !toDos) return false;
    // Named by its Windows path: a bare "/bin/..." would be looked for on
    // the current drive.
    wchar_t* dos = toDos(program);
    if (!dos) return false;
    const std::wstring exe = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    std::wstring command = L"\"" + exe + L"\"";
    for (const std::string& o : options) command += L" " + std::wstring(o.begin(), o.end());
    for (const std::string& path : paths) {
        const std::wstring wide(path.begin(), path.end());
        char* name = toUnix(wide.c_str());
        if (!name) return false;
        const std::string unix = name;
        HeapFree(GetProcessHeap(), 0, name);
        command += L" \"" + std::wstring(unix.begin(), unix.end()) + L"\"";
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// Waits up to five seconds for done to hold.
template <typename Done>
bool WaitUntil(Done done) {
    for (int i = 0; i < 250; ++i) {
        if (done()) return true;
        Sleep(20);
    }
    return done();
}

// A Linux symbolic link made under Wine: Wine lists it as a folder with
// the reparse-point attribute, as Windows lists a junction (Wine 8 makes
// neither junctions nor Windows symbolic links itself). Both paths are
// Windows paths; false when it cannot be made. The owner removes it
// (RemoveUnixSymlink) before its folder.
inline bool MakeUnixSymlink(const std::string& link, const std::string& target) {
    return RunUnix("/bin/ln", {"-s"}, {target, link}) && WaitUntil([&] {
               const DWORD attributes = GetFileAttributesA(link.c_str());
               return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
           });
}

inline bool RemoveUnixSymlink(const std::string& link) {
    return RunUnix("/bin/rm", {"-f"}, {link}) &&
           WaitUntil([&] { return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

// A registry key of the test's own, deleted with everything below it at
// the end.
class TestKey {
public:
    TestKey(HKEY root, std::string path) : root_(root), path_(std::move(path)) { SHDeleteKeyA(root_, path_.c_str()); }
    ~TestKey() { SHDeleteKeyA(root_, path_.c_str()); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    // Makes the key at path\relative (the key itself when empty).
    bool Add(const std::string& relative = {}) const {
        HKEY key = nullptr;
        const std::string full = relative.empty() ? path_ : path_ + "\\" + relative;
        if (RegCreateKeyExA(root_, full.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    const std::string& Path() const { return path_; }

private:
    HKEY root_;
    std::string path_;
};
#endif

}  // namespace twtest
