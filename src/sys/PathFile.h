#pragma once
// File operations on paths of the program's: the wide functions on the NT
// family (with the long form of sys/LongPath.h), the ANSI ones on Windows
// 98, whose file system has no Unicode names.

#include <windows.h>

#include <string>

namespace tw {

HANDLE PathCreateFile(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
DWORD PathAttributes(const std::string& path);
bool PathAttributesEx(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data);
bool PathDeleteFile(const std::string& path);
bool PathMoveFile(const std::string& from, const std::string& to);
// MoveFileEx; sets ERROR_CALL_NOT_IMPLEMENTED and answers false where the
// system has none (the Windows 95 family).
bool PathMoveFileEx(const std::string& from, const std::string& to, DWORD flags);
bool PathCreateDirectory(const std::string& path);
bool PathRemoveDirectory(const std::string& path);

}  // namespace tw
