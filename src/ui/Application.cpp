#include "ui/Application.h"

#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"
#include "win/PathForms.h"
#include "win/ShellFolders.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>

namespace tw {

int Dialogs::Show(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

std::optional<std::string> Dialogs::BrowseForFolder(HWND owner, const std::string& title,
                                                    const std::string& selected) {
    return tw::BrowseForFolder(owner, title, selected);
}

namespace {

// The wide forms, where a name outside the code page can be chosen and a
// path may be longer than the old limit: reached by name, as Windows 98
// has only stubs of them and the import table stays within what it has.
// Resolved whatever the system, used only on the NT family.
using FileBoxWFn = BOOL(WINAPI*)(LPOPENFILENAMEW);
using ShellExecuteWFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

template <typename F>
F WideEntry(const char* module, const char* name) {
    HMODULE loaded = GetModuleHandleA(module);
    return loaded ? SystemEntry<F>(loaded, name) : nullptr;
}

// A filter's pairs of texts, each ended by a zero, the whole by two.
std::string FilterText(const char* filter) {
    const char* end = filter;
    while (end[0] || end[1]) ++end;
    return std::string(filter, static_cast<size_t>(end - filter) + 2);
}

// The longest path the wide dialogs are asked to return.
constexpr DWORD kWidePathBuffer = 32768;

template <typename Box, typename Char>
Box FileBox(HWND owner, const Char* title, const Char* filter, Char* path, DWORD size) {
    Box ofn{};
    // The size of the structure as Windows 98 and NT 4.0 know it.
    ofn.lStructSize = sizeof(Char) == 1 ? OPENFILENAME_SIZE_VERSION_400A : OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = path;
    ofn.nMaxFile = size;
    ofn.lpstrTitle = title;
    return ofn;
}

// Asks the open or save box in Unicode on the NT family and in the code
// page on Windows 98; what it answers is made a path of the program's.
std::optional<std::string> AskFile(HWND owner, const std::string& title, const char* filter, const std::string& name,
                                   const char* extension, DWORD flags, bool save) {
    static const FileBoxWFn openW = WideEntry<FileBoxWFn>("comdlg32.dll", "GetOpenFileNameW");
    static const FileBoxWFn saveW = WideEntry<FileBoxWFn>("comdlg32.dll", "GetSaveFileNameW");
    if (const FileBoxWFn ask = PathsAreUtf8() ? (save ? saveW : openW) : nullptr) {
        std::wstring path(kWidePathBuffer, L'\0');
        const std::wstring given = WideOfUtf8(name);
        given.copy(&path[0], std::min<size_t>(given.size(), kWidePathBuffer - 1));
        const std::wstring wideTitle = WideOfAnsi(title), wideFilter = WideOfAnsi(FilterText(filter));
        const std::wstring wideExtension = extension ? WideOfAnsi(extension) : std::wstring();
        OPENFILENAMEW ofn =
            FileBox<OPENFILENAMEW>(owner, wideTitle.c_str(), wideFilter.c_str(), &path[0], kWidePathBuffer);
        ofn.lpstrDefExt = extension ? wideExtension.c_str() : nullptr;
        ofn.Flags = flags;
        if (!ask(&ofn)) return std::nullopt;
        return PathOfWide(path.c_str());
    }
    char path[MAX_PATH] = "";
    bool lost = false;
    AnsiOfPath(name, lost).copy(path, MAX_PATH - 1);
    OPENFILENAMEA ofn = FileBox<OPENFILENAMEA>(owner, title.c_str(), filter, path, MAX_PATH);
    ofn.lpstrDefExt = extension;
    ofn.Flags = flags;
    if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return std::nullopt;
    return PathOfAnsi(path);
}

}  // namespace

std::optional<std::string> Dialogs::OpenFile(HWND owner, const std::string& title, const char* filter) {
    return AskFile(owner, title, filter, {}, nullptr,
                   OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, false);
}

std::optional<std::string> Dialogs::SaveFile(HWND owner, const std::string& title, const char* filter,
                                             const std::string& name, const char* extension) {
    return AskFile(owner, title, filter, name, extension,
                   OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, true);
}

void Shell::Open(HWND owner, const std::string& target, const std::string& directory) {
    // The result is not checked: a missing file or browser shows nothing.
    static const ShellExecuteWFn wide = WideEntry<ShellExecuteWFn>("shell32.dll", "ShellExecuteW");
    if (wide && PathsAreUtf8()) {
        const std::wstring file = WideOfUtf8(target), folder = WideOfUtf8(directory);
        wide(owner, L"open", file.c_str(), L"", folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
        return;
    }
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
