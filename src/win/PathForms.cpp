#include "win/PathForms.h"

#include "base/Text.h"
#include "sys/LongPath.h"
#include "sys/TextForms.h"
#include "sys/WideEntry.h"

#include <algorithm>
#include <optional>

namespace tw {

namespace path_detail {
namespace {
TW_WIDE_ENTRY(GetShortPathNameW, DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD))
TW_WIDE_ENTRY(CompareStringW, int(WINAPI*)(LCID, DWORD, LPCWSTR, int, LPCWSTR, int))
TW_WIDE_ENTRY(LCMapStringW, int(WINAPI*)(LCID, DWORD, LPCWSTR, int, LPWSTR, int))
}  // namespace
}  // namespace path_detail

namespace {

using CompareWFn = int(WINAPI*)(LCID, DWORD, LPCWSTR, int, LPCWSTR, int);

int CompareWide(CompareWFn compare, const std::wstring& a, const std::wstring& b) {
    return compare(LOCALE_USER_DEFAULT, 0, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                   static_cast<int>(b.size()));
}

// The order of texts by their sort keys, ties by place, when that is the
// order CompareStringW gives: the system makes the keys so that their
// bytes compare as the texts do, and a sort by them costs a fraction of
// one that asks the system at every step (under Wine a third of it). One
// comparison of each neighbour checks the result; an order the check
// does not confirm, or a key that cannot be made, is no answer.
std::optional<std::vector<size_t>> SortKeyOrder(const std::vector<std::wstring>& texts, CompareWFn compare) {
    const auto mapWide = path_detail::LCMapStringWEntry();
    if (!mapWide) return std::nullopt;
    std::vector<std::string> keys(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // An empty text is asked for by its end: a length of 0 is refused.
        const int length = texts[i].empty() ? -1 : static_cast<int>(texts[i].size());
        // The key's length is in bytes, though the buffer is typed wide.
        const int bytes = mapWide(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, texts[i].c_str(), length, nullptr, 0);
        if (bytes <= 0) return std::nullopt;
        keys[i].resize(static_cast<size_t>(bytes));
        if (mapWide(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, texts[i].c_str(), length,
                    reinterpret_cast<LPWSTR>(&keys[i][0]), bytes) != bytes)
            return std::nullopt;
    }
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = keys[a].compare(keys[b]);
        return c < 0 || (c == 0 && a < b);
    });
    for (size_t i = 1; i < order.size(); ++i) {
        const int c = CompareWide(compare, texts[order[i - 1]], texts[order[i]]);
        if (!(c == CSTR_LESS_THAN || (c == CSTR_EQUAL && order[i - 1] < order[i]))) return std::nullopt;
    }
    return order;
}

}  // namespace

int ComparePathText(const std::string& a, const std::string& b) {
    if (auto wide = path_detail::CompareStringWEntry()) {
        return CompareWide(wide, WideOfUtf8(a), WideOfUtf8(b));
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
        if (auto keyed = SortKeyOrder(w, wide)) return std::move(*keyed);
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return CompareWide(wide, w[a], w[b]) == CSTR_LESS_THAN; });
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
