#include "settings/TrayIcon.h"

#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstring>

namespace tw {

bool TTrayIcon::Notify(DWORD action) {
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;  // the form every system knows
    data.hWnd = owner_;
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_;
    std::strncpy(data.szTip, hint_.c_str(), 63);
    return Shell_NotifyIconA(action, &data) != FALSE;
}

namespace {

// The shell's own version: the balloon is a field the older shells do not
// read, and a record of its size they refuse.
bool ShellHasBalloons() {
    static const bool has = [] {
        using GetVersion = HRESULT(WINAPI*)(DLLVERSIONINFO*);
        const auto entry = SystemEntry<GetVersion>(OptionalLibrary("shell32.dll"), "DllGetVersion");
        DLLVERSIONINFO info{};
        info.cbSize = sizeof info;
        return entry && SUCCEEDED(entry(&info)) && info.dwMajorVersion >= 5;
    }();
    return has && !g_pretendOldestSystem;
}

}  // namespace

bool TTrayIcon::ShowBalloon(const std::string& title, const std::string& text) {
    if (!visible_ || !ShellHasBalloons()) return false;
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = owner_;
    data.uID = 1;
    data.uFlags = NIF_INFO;
    // The record is the code page's; a letter it lacks shows as its
    // default character.
    bool lost = false;
    std::strncpy(data.szInfo, AnsiOfPath(text, lost).c_str(), sizeof data.szInfo - 1);
    std::strncpy(data.szInfoTitle, AnsiOfPath(title, lost).c_str(), sizeof data.szInfoTitle - 1);
    data.uTimeout = 15000;
    data.dwInfoFlags = NIIF_INFO;
    if (!Shell_NotifyIconA(NIM_MODIFY, &data)) return false;
    LastBalloon = title + "\n" + text;
    return true;
}

void TTrayIcon::Show() {
    if (visible_) return;
    Notify(NIM_ADD);
    visible_ = true;
}

void TTrayIcon::Hide() {
    if (!visible_) return;
    Notify(NIM_DELETE);
    visible_ = false;
}

bool TTrayIcon::HandleMessage(UINT msg, WPARAM, LPARAM lParam) {
    static const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    if (msg == taskbarCreated) {
        if (visible_) Notify(NIM_ADD);  // a new shell has no icons of ours
        return false;                   // others may want to know too
    }
    if (msg != kCallbackMessage) return false;
    if ((lParam == WM_LBUTTONUP || lParam == WM_RBUTTONUP) && OnClick) OnClick();
    return true;
}

}  // namespace tw
