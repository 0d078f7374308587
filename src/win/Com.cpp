/*
 * Converts text between the system code page and UTF-16, asking for the needed size first, then
 * filling.
 */
#include "win/Com.h"

namespace tw {

std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const wchar_t* text, int length) {
    if (!text || length == 0) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), n, nullptr, nullptr);
    // With length -1 the count includes the terminating zero: "abc" gives n = 4, trimmed to 3. An
    // explicit length adds none.
    if (length < 0 && !narrow.empty() && narrow.back() == '\0') narrow.pop_back();
    return narrow;
}

Bstr::Bstr(const std::string& text) {
    const std::wstring wide = Widen(text);
    // The explicit length keeps embedded zeros, and empty text gives a zero-length BSTR.
    b_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace tw
