/*
 * Decodes the program's UTF-8 path to wide text and sorts it by shape: only a drive path ("C:\")
 * or a share ("\\server") can get the long prefix, while anything relative comes back merely
 * widened.
 */
#include "sys/LongPath.h"

#include "sys/TextForms.h"

#include <windows.h>

namespace tw {

std::wstring SystemPath(const std::string& path) {
    std::wstring wide = WideOfUtf8(path);
    const bool drive = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\';
    // A third character of "?" or "." means the path already carries a system prefix, so a second
    // one is not added.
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
    // For a share, substr(2) drops the two leading backslashes: "\\server\docs" becomes
    // "\\?\UNC\server\docs".
    return drive ? L"\\\\?\\" + wide : L"\\\\?\\UNC\\" + wide.substr(2);
}

}  // namespace tw
