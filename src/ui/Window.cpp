/*
 * Ties C++ window objects to their HWNDs and registers the program's two window classes.
 * InitializeUi has to run before a window of these classes is created. CreateHandle passes the
 * object through the creation call, WindowProc stores it in the window's user data at WM_NCCREATE,
 * and later messages go from there to the virtual HandleMessage. The tie is cut at WM_NCDESTROY or
 * by the destructor, whichever comes first.
 */
#include "ui/Window.h"

#include "ui/Application.h"
#include "ui/HintWindow.h"
#include "sys/OptionalEntry.h"

#include <commctrl.h>

#include <exception>
#include <vector>

namespace tw {

const char kWindowClass[] = "TwWindow";

TWindow::~TWindow() {
    if (hwnd_) {
        // The derived part of the object is already gone here, so the tie is cut first; messages
        // sent during DestroyWindow then go to DefWindowProcA.
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void TWindow::CreateHandle(DWORD exStyle, const std::string& caption, DWORD style, int x, int y,
                           int w, int h, HWND parent, const char* className) {
    // The result is not needed: WindowProc sets hwnd_ while this call is still running, so a
    // WM_CREATE handler can already use Handle().
    CreateWindowExA(exStyle, className, caption.c_str(), style, x, y, w, h, parent, nullptr,
                    Application().Instance, this);
}

void TWindow::SetBounds(int x, int y, int w, int h) {
    SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT TWindow::ClientRect() const {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r;
}

std::string TWindow::Text() const {
    // One extra character for the terminating null, so an empty text still has a valid buffer.
    std::vector<char> buf(static_cast<size_t>(GetWindowTextLengthA(hwnd_)) + 1);
    GetWindowTextA(hwnd_, buf.data(), static_cast<int>(buf.size()));
    return buf.data();
}

void TWindow::SetText(const std::string& text) { SetWindowTextA(hwnd_, text.c_str()); }

LRESULT TWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return Default(msg, wParam, lParam);
}

LRESULT CALLBACK TWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, when no object is
    // bound yet.
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    try {
        const LRESULT result = self->HandleMessage(msg, wParam, lParam);
        // The last message a window gets. The object is used after its handler returns, so that
        // handler must not delete it.
        if (msg == WM_NCDESTROY) {
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            self->hwnd_ = nullptr;
        }
        return result;
    } catch (const std::exception& e) {
        Application().ShowFailure(e.what());
    } catch (...) {
        Application().ShowFailure("Unexpected failure.");
    }
    // Reached only after a failure was shown. For WM_NCCREATE, zero also makes the window's
    // creation fail.
    return 0;
}

void InitializeUi(HINSTANCE instance) {
    static bool done = false;
    Application().Instance = instance;
    if (done) return;
    done = true;
    // InitCommonControlsEx came with newer common controls than those of
    // Windows NT 4.0; there the older call registers the same classes.
    using InitExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    const auto initEx = OptionalEntry<InitExFn>("comctl32.dll", "InitCommonControlsEx");
    // Also covers the newer call being present but failing.
    if (!initEx || !initEx(&icc)) InitCommonControls();

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TWindow::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Read once at registration, so the icon must be set before the first call.
    wc.hIcon = Application().Icon;
    wc.lpszClassName = kWindowClass;
    RegisterClassExA(&wc);

    // The hint pops up over other windows and goes again: what it covered
    // is kept rather than painted anew.
    wc.style = CS_SAVEBITS;
    // The other fields, WindowProc among them, carry over from the first class.
    wc.hIcon = nullptr;
    wc.lpszClassName = kHintWindowClass;
    RegisterClassExA(&wc);
}

}  // namespace tw
