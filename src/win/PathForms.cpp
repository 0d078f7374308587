#include "win/PathForms.h"

#include "base/Text.h"
#include "sys/LongPath.h"
#include "sys/TextForms.h"
#include "sys/WideEntry.h"

namespace tw {

namespace path_detail {
namespace {
TW_WIDE_ENTRY(GetShortPathNameW, DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD))
TW_WIDE_ENTRY(CompareStringW, int(WINAPI*)(LCID, DWORD, LPCWSTR, int, LPCWSTR, int))
}  // namespace
}  // namespace path_detail

int ComparePathText(const std::string& a, const std::string& b) {
    if (auto wide = path_detail::CompareStringWEntry()) {
        const std::wstring wa = WideOfUtf8(a), wb = WideOfUtf8(b);
        return wide(LOCALE_USER_DEFAULT, 0, wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                    static_cast<int>(wb.size()));
    }
    return CompareStringA(LOCALE_USER_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1);
}

std::string ShortPathOf(const std::string& path) {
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

std::string AnsiReachablePath(const std::string& path) {
    bool lost = false;
    const std::string ansi = AnsiOfPath(path, lost);
    if (!lost) return ansi;
    const TPathSplit split = SplitAtLastBackslash(path);
    if (split.folder.empty()) return ansi;
    const std::string folder = ShortPathOf(std::string(FolderOfPath(path)));
    return AnsiOfPath(folder + "\\" + std::string(split.name), lost);
}

}  // namespace tw
