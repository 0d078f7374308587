#pragma once
// What a walk of the file system or the registry has to meet, counted with
// nothing but the system calls: the tests' check of the scan's counters
// and the benchmarks' measure of the least a walk costs.

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace twtest {

// The files below folder (with its backslash), never through a link, nor
// below alias (a full path without its backslash; a 32-bit program's
// System32 on 64-bit Windows, which shows SysWOW64's files a second time).
inline size_t FilesBelow(const std::string& folder, const std::string& alias = "") {
    size_t n = 0;
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((folder + "*.*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ++n;
        else if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0 &&
                 !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                 (alias.empty() || _stricmp((folder + entry.cFileName).c_str(), alias.c_str()) != 0))
            n += FilesBelow(folder + entry.cFileName + "\\", alias);
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
    return n;
}

// The subkeys below root\path at every depth, through the registry view
// given (KEY_WOW64_32KEY or KEY_WOW64_64KEY; 0: this program's own); each
// key is closed before its subkeys are opened.
inline size_t KeysBelow(HKEY root, const std::string& path, REGSAM view = 0) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return 0;
    std::vector<std::string> names;
    char name[256];
    DWORD length = sizeof name;
    for (DWORD i = 0; RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = sizeof name)
        names.emplace_back(name, length);
    RegCloseKey(key);
    size_t n = names.size();
    for (const std::string& child : names) n += KeysBelow(root, path + "\\" + child, view);
    return n;
}

}  // namespace twtest
