#pragma once
// The notification-area icon. It is added again when the shell restarts
// (the "TaskbarCreated" broadcast), as long as it should be shown.

#include "win/Messages.h"

#include <windows.h>

#include <functional>
#include <string>

namespace tw {

class TTrayIcon {
public:
    static constexpr UINT kCallbackMessage = WM_TRAYICON;

    ~TTrayIcon() { Hide(); }
    void Setup(HWND owner, HICON icon, std::string hint) {
        owner_ = owner;
        icon_ = icon;
        hint_ = std::move(hint);
    }
    void Show();
    void Hide();
    bool Visible() const { return visible_; }
    // A balloon over the shown icon, where the shell has them (version 5
    // on: Windows 2000 and Me, and later); false where it does not, or
    // when the icon is not shown.
    bool ShowBalloon(const std::string& title, const std::string& text);
    std::string LastBalloon;  // what was shown last, for tests

    std::function<void()> OnClick;  // left or right button, pressed and released
    // For the owner's window procedure: true when the message was the icon's.
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    bool Notify(DWORD action);
    HWND owner_ = nullptr;
    HICON icon_ = nullptr;
    std::string hint_;
    bool visible_ = false;
};

}  // namespace tw
