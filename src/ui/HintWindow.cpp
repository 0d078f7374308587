/*
 * Runs a single delayed popup. Activate stores the text and starts a timer; when it fires,
 * ShowAtCursor copies the text to the window, measures it, then shapes, places and shows the
 * window, and Paint draws from the window text. Cancel undoes either stage, waiting or shown.
 * Measuring and painting must use the same font, padding and shadow size, or the text wraps
 * differently from its measured box.
 */
#include "ui/HintWindow.h"

#include "ui/Fonts.h"
#include "sys/Handle.h"

namespace tw {

const char kHintWindowClass[] = "TwHintWindow";

namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr int kMaxTextWidth = 300;
constexpr int kPadX = 8, kPadY = 5;
constexpr int kFontPixels = 11;
constexpr COLORREF kShadowColor = RGB(128, 128, 128);

}  // namespace

THintWindow& HintWindow() {
    static THintWindow hint;
    return hint;
}

void THintWindow::Activate(const std::string& hint) {
    // Drops the previous hint and its timer, so each control starts a full delay. It must come
    // before pending_ is set, since it clears it.
    Cancel();
    // Created once, hidden and without size; ShowAtCursor gives it bounds later. The window class
    // must be registered by then.
    if (!Handle())
        CreateHandle(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "", WS_POPUP, 0, 0, 0, 0, nullptr, kHintWindowClass);
    pending_ = hint;
    // The delay after which the system's own tips appear.
    SetTimer(Handle(), kShowTimer, GetDoubleClickTime(), nullptr);
}

void THintWindow::Cancel() {
    if (!Handle()) return;
    KillTimer(Handle(), kShowTimer);
    // KillTimer leaves a WM_TIMER already in the queue; the empty text is what makes the handler
    // ignore it.
    pending_.clear();
    if (IsWindowVisible(Handle())) ShowWindow(Handle(), SW_HIDE);
}

void THintWindow::ShowAtCursor() {
    SetText(pending_);
    RECT text{0, 0, kMaxTextWidth, 0};
    {
        const WindowDc dc(Handle());
        HGDIOBJ old = SelectObject(dc.get(), UiFont(kFontPixels));
        // DT_CALCRECT draws nothing: it fits the rectangle to the text, wrapped at kMaxTextWidth.
        DrawTextA(dc.get(), pending_.c_str(), static_cast<int>(pending_.size()), &text,
                  DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc.get(), old);
    }
    // A text of 100 by 14 gives a window of 118 by 26.
    const int w = text.right + 2 * kPadX + kShadow, h = text.bottom + 2 * kPadY + kShadow;

    // Below the pointer, as the system's tips, and kept on the screen.
    POINT at;
    GetCursorPos(&at);
    const int below = GetSystemMetrics(SM_CYCURSOR) * 2 / 3;
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    int x = at.x, y = at.y + below;
    // The left edge is checked last, so a hint wider than the screen keeps its beginning visible.
    if (x + w > screenW) x = screenW - w;
    if (x < 0) x = 0;
    // With no room below, the hint flips above the pointer instead of sliding under it.
    if (y + h > screenH) y = at.y - h - 2;

    // The window is the rounded body and its shadow, nothing around them.
    UniqueGdiObject<HRGN> shape(CreateRoundRectRgn(0, 0, w - kShadow + 1, h - kShadow + 1, kRadius, kRadius));
    const UniqueGdiObject<HRGN> shadow(CreateRoundRectRgn(kShadow, kShadow, w + 1, h + 1, kRadius, kRadius));
    CombineRgn(shape.get(), shape.get(), shadow.get(), RGN_OR);
    // If the call fails, shape still owns the region and frees it.
    if (SetWindowRgn(Handle(), shape.get(), FALSE)) shape.release();  // the window owns the region now
    SetWindowPos(Handle(), HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void THintWindow::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    const RECT client = ClientRect();
    const int w = client.right, h = client.bottom;
    // Declared before they are selected, so they are let go only after the
    // old pen and brush are back in the context.
    const UniqueBrush shadow(CreateSolidBrush(kShadowColor));
    const UniqueBrush body(CreateSolidBrush(GetSysColor(COLOR_INFOBK)));
    const UniquePen border(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_INFOTEXT)));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // The shadow goes first, without an outline; the body then covers all but its lower right rim.
    HGDIOBJ oldBrush = SelectObject(dc, shadow.get());
    RoundRect(dc, kShadow, kShadow, w + 1, h + 1, kRadius, kRadius);
    SelectObject(dc, border.get());
    SelectObject(dc, body.get());
    RoundRect(dc, 0, 0, w - kShadow, h - kShadow, kRadius, kRadius);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);

    const std::string text = Text();
    // The inverse of the sizing in ShowAtCursor: a client width of 118 leaves 8 to 108, the
    // measured 100.
    RECT r{kPadX, kPadY, w - kShadow - kPadX, h - kShadow - kPadY};
    HGDIOBJ oldFont = SelectObject(dc, UiFont(kFontPixels));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(Handle(), &ps);
}

LRESULT THintWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_TIMER:
            if (wParam != kShowTimer) break;
            // Window timers repeat, so it is stopped at the first tick.
            KillTimer(Handle(), kShowTimer);
            if (!pending_.empty()) ShowAtCursor();
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, which avoids a flash before Paint fills the shape.
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_NCHITTEST:
            return HTTRANSPARENT;  // the mouse belongs to what lies below
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
    }
    return TWindow::HandleMessage(msg, wParam, lParam);
}

}  // namespace tw
