#include "win/PathForms.h"

#include "base/Text.h"
#include "sys/LongPath.h"
#include "sys/TextForms.h"
#include "sys/WideEntry.h"

#include <algorithm>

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

std::vector<size_t> PathTextOrder(const std::vector<std::string>& texts) {
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (auto wide = path_detail::CompareStringWEntry()) {
        std::vector<std::wstring> w;
        w.reserve(texts.size());
        for (const std::string& text : texts) w.push_back(WideOfUtf8(text));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return wide(LOCALE_USER_DEFAULT, 0, w[a].c_str(), static_cast<int>(w[a].size()), w[b].c_str(),
                        static_cast<int>(w[b].size())) == CSTR_LESS_THAN;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return CompareStringA(LOCALE_USER_DEFAULT, 0, texts[a].c_str(), -1, texts[b].c_str(), -1) ==
                   CSTR_LESS_THAN;
        });
    }
    return order;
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
