/*
 * Converts between UTF-8, the ANSI code page and wide text, with wide text as the middle step
 * between the other two. Most conversions call the system twice, first to measure and then to fill
 * a string of exactly that size. The path functions ask PathsAreUtf8 first and return the text
 * unchanged where paths are already ANSI.
 */
#include "sys/TextForms.h"

#include "sys/OptionalEntry.h"

#include <windows.h>

namespace tw {

bool PathsAreUtf8() { return IsNtFamily(); }

std::wstring WideOfUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string Utf8OfWide(const wchar_t* text, int length) {
    // Counting here rather than passing -1 to the system keeps the terminator out of the result.
    if (length < 0) length = static_cast<int>(wcslen(text));
    if (length == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    return out;
}

void AssignPathOfWide(std::string& out, const wchar_t* text) {
    out.clear();
    for (const wchar_t* c = text; *c; ++c) {
        // One character beyond ASCII discards what was copied so far and converts the whole text
        // from its start.
        if (*c >= 0x80) {
            out = Utf8OfWide(text);
            return;
        }
        out += static_cast<char>(*c);
    }
}

std::wstring WideOfAnsi(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string AnsiOfWide(const std::wstring& text, bool& lost) {
    lost = false;
    if (text.empty()) return {};
    BOOL usedDefault = FALSE;
    const int length = static_cast<int>(text.size());
    // Flags and input must match those of the second call, or n would not fit what it writes.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr,
                                      &usedDefault);
    if (n <= 0) {
        // A failed conversion counts as lost too, so the empty result is not mistaken for an empty
        // name.
        lost = true;
        return {};
    }
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, &out[0], n, nullptr, &usedDefault);
    lost = usedDefault != FALSE;
    return out;
}

std::string AnsiOfPath(const std::string& path, bool& lost) {
    lost = false;
    if (!PathsAreUtf8()) return path;
    return AnsiOfWide(WideOfUtf8(path), lost);
}

std::string PathOfAnsi(const std::string& text) {
    if (!PathsAreUtf8()) return text;
    const std::wstring wide = WideOfAnsi(text);
    return Utf8OfWide(wide.c_str(), static_cast<int>(wide.size()));
}

}  // namespace tw
