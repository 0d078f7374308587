#include "ui/Application.h"

#include <commctrl.h>
#include <shellapi.h>

namespace tw {

int Dialogs::Show(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

void Shell::Open(HWND owner, const std::string& target, const std::string& directory) {
    // The result is not checked: a missing file or browser shows nothing.
    ShellExecuteA(owner, "open", target.c_str(), "", directory.empty() ? nullptr : directory.c_str(),
                  SW_SHOWNORMAL);
}

void TApplication::ShowFailure(const std::string& message) {
    HWND owner = GetActiveWindow();
    dialogs_->Show(owner, message, Title, MB_OK | MB_ICONERROR);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the main loop
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TApplication& Application() {
    static TApplication app;
    return app;
}

}  // namespace tw
