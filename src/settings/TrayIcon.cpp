#include "settings/TrayIcon.h"

#include <shellapi.h>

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
