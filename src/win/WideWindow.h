#pragma once
// The wide messages and captions that show a path named outside the code
// page on the NT family. user32 has had them since NT 3.1; Windows 98 has
// them as stubs only, and the product's import table must stay within
// what both export, so they are reached by name and callers ask
// PathsAreUtf8() first.

#include "sys/TextForms.h"
#include "sys/OptionalEntry.h"

#include <windows.h>

#include <string>

namespace tw {

namespace wide_window_detail {

template <typename F>
F User(const char* name) {
    HMODULE user = GetModuleHandleA("user32.dll");
    return user ? SystemEntry<F>(user, name) : nullptr;
}

}  // namespace wide_window_detail

using SendMessageWFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// Null off the NT family.
inline SendMessageWFn SendMessageWide() {
    static const SendMessageWFn entry = wide_window_detail::User<SendMessageWFn>("SendMessageW");
    return PathsAreUtf8() ? entry : nullptr;
}

using PostMessageWFn = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

inline PostMessageWFn PostMessageWide() {
    static const PostMessageWFn entry = wide_window_detail::User<PostMessageWFn>("PostMessageW");
    return PathsAreUtf8() ? entry : nullptr;
}

// Sets a window's caption from text of the program's (UTF-8 on the NT
// family): false when the wide call is not there, and the caller sets it
// the old way.
inline bool SetWindowTextWide(HWND window, const std::string& text) {
    using SetTextFn = BOOL(WINAPI*)(HWND, LPCWSTR);
    static const SetTextFn entry = wide_window_detail::User<SetTextFn>("SetWindowTextW");
    if (!PathsAreUtf8() || !entry) return false;
    entry(window, WideOfUtf8(text).c_str());
    return true;
}

}  // namespace tw
