#include "ui/Application.h"

#include "win/Path.h"
#include "win/ShellFolders.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

namespace tw {

int Dialogs::Show(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

std::optional<std::string> Dialogs::BrowseForFolder(HWND owner, const std::string& title,
                                                    const std::string& selected) {
    return tw::BrowseForFolder(owner, title, selected);
}

namespace {

OPENFILENAMEA FileBox(HWND owner, const std::string& title, const char* filter, char (&path)[MAX_PATH]) {
    OPENFILENAMEA ofn{};
    // The size of the structure as Windows 98 and NT 4.0 know it.
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.c_str();
    return ofn;
}

}  // namespace

// The dialogs and the shell are asked in the code page (their wide forms
// are not on Windows 98, and the import table stays within it); what they
// answer is made a path of the program's. A name outside the code page
// cannot be chosen in them.
std::optional<std::string> Dialogs::OpenFile(HWND owner, const std::string& title, const char* filter) {
    char path[MAX_PATH] = "";
    OPENFILENAMEA ofn = FileBox(owner, title, filter, path);
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&ofn)) return std::nullopt;
    return PathOfAnsi(path);
}

std::optional<std::string> Dialogs::SaveFile(HWND owner, const std::string& title, const char* filter,
                                             const std::string& name, const char* extension) {
    char path[MAX_PATH] = "";
    bool lost = false;
    AnsiOfPath(name, lost).copy(path, MAX_PATH - 1);
    OPENFILENAMEA ofn = FileBox(owner, title, filter, path);
    ofn.lpstrDefExt = extension;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&ofn)) return std::nullopt;
    return PathOfAnsi(path);
}

void Shell::Open(HWND owner, const std::string& target, const std::string& directory) {
    // The result is not checked: a missing file or browser shows nothing.
    const std::string file = AnsiReachablePath(target), folder = AnsiReachablePath(directory);
    ShellExecuteA(owner, "open", file.c_str(), "", folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
}

void TApplication::ShowFailure(const std::string& message) {
    HWND owner = GetActiveWindow();
    dialogs_->Show(owner, message, Title, MB_OK | MB_ICONERROR);
}

void TApplication::ProcessMessagesNow() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the main loop
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Counted from the end: a handler that ran long does not make the next
    // call look again at once.
    lastPump_ = GetTickCount();
}

void TApplication::CreateHandle() {
    if (handle_) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = AppWindowProc;
    wc.hInstance = Instance;
    wc.hIcon = Icon;
    wc.lpszClassName = "TwApplication";
    RegisterClassA(&wc);
    // Visible but without size: the taskbar shows its button and title.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
    handle_ = CreateWindowExA(0, "TwApplication", Title.c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, x, y, 0, 0,
                              nullptr, nullptr, Instance, nullptr);
}

void TApplication::Minimize() {
    if (minimized_) return;
    minimized_ = true;
    if (MainForm) ShowWindow(MainForm, SW_HIDE);
    if (handle_) ShowWindow(handle_, SW_MINIMIZE);
    if (OnMinimize) OnMinimize();
}

void TApplication::Restore() {
    if (!minimized_) return;
    minimized_ = false;
    if (handle_) ShowWindow(handle_, SW_RESTORE);
    if (MainForm) {
        ShowWindow(MainForm, SW_SHOW);
        SetForegroundWindow(MainForm);
    }
    if (OnRestore) OnRestore();
}

LRESULT CALLBACK TApplication::AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TApplication& app = Application();
    switch (msg) {
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE: app.Minimize(); return 0;
                case SC_RESTORE: app.Restore(); return 0;
                case SC_CLOSE:
                    if (app.MainForm) PostMessageA(app.MainForm, WM_CLOSE, 0, 0);
                    return 0;
            }
            break;
        case WM_ACTIVATE:
            // The button's window has nothing to show: the main window, or
            // the dialog it has open, takes the activation.
            if (LOWORD(wParam) != WA_INACTIVE && app.MainForm && IsWindowVisible(app.MainForm)) {
                SetActiveWindow(GetLastActivePopup(hwnd));
                return 0;
            }
            break;
        case WM_CLOSE:
            if (app.MainForm) PostMessageA(app.MainForm, WM_CLOSE, 0, 0);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TApplication& Application() {
    static TApplication app;
    return app;
}

}  // namespace tw
