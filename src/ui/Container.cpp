/*
 * Builds and places child controls, paints the ones that have no window of their own, and turns a
 * window's messages into calls on them. Each system control made here is created as a child window
 * first and then handed to Adopt, which stores its margins; a WM_SIZE later runs Realign over
 * those margins and then Resized. Mouse messages go through ControlAt to hot_, the control under
 * the mouse, and captured_, the one being pressed, which outlasts the mouse leaving it. Commands
 * and notifications from system controls find their object through the window's GWLP_USERDATA.
 * Forms add closing, size limits and a modal loop, and the notebook keeps its pages apart from the
 * ordinary controls.
 */
#include "ui/Container.h"

#include "ui/Application.h"
#include "ui/HintWindow.h"
#include "sys/OptionalEntry.h"

#include <commctrl.h>
#include <windowsx.h>

namespace tw {

// ---- adding controls

void TContainer::Adopt(std::unique_ptr<TControl> control, int x, int y, int w, int h,
                       unsigned anchors) {
    control->parent_ = this;
    control->Anchors = anchors;
    const RECT client = ClientRect();
    // The design size, once set, is preferred to the present client size, so a control added after
    // the window was resized still gets the margins it was drawn with. In a design width of 400, a
    // control at x 10 and 100 wide keeps a right margin of 290.
    const int cw = designW_ ? designW_ : client.right;
    const int ch = designH_ ? designH_ : client.bottom;
    control->margins_ = {x, y, cw - (x + w), ch - (y + h)};
    control->SetBounds(x, y, w, h);
    controls_.push_back(std::move(control));
}

TLabel& TContainer::AddLabel(const std::string& caption, int x, int y, int w, int h, int pixels,
                             unsigned style, COLORREF color) {
    TLabel& l = Add<TLabel>(x, y, w, h);
    l.SetCaption(caption);
    l.SetFont(pixels, style);
    l.SetColor(color);
    return l;
}

TButton& TContainer::AddButton(const std::string& caption, int x, int y, int w, int h,
                               unsigned anchors) {
    auto b = std::make_unique<TButton>();
    b->Create(*this, "BUTTON", caption, WS_TABSTOP | BS_PUSHBUTTON, 0, x, y, w, h);
    // The reference is taken before the move, since b is empty afterwards; the object itself stays
    // where it is.
    TButton& ref = *b;
    Adopt(std::move(b), x, y, w, h, anchors);
    return ref;
}

TCheckBox& TContainer::AddCheckBox(const std::string& caption, int x, int y, int w, int h) {
    auto c = std::make_unique<TCheckBox>();
    c->Create(*this, "BUTTON", caption, WS_TABSTOP | BS_AUTOCHECKBOX, 0, x, y, w, h);
    TCheckBox& ref = *c;
    Adopt(std::move(c), x, y, w, h, akLeft | akTop);
    return ref;
}

TRadioButton& TContainer::AddRadioButton(const std::string& caption, int x, int y, int w, int h,
                                         bool firstOfGroup) {
    auto r = std::make_unique<TRadioButton>();
    // WS_GROUP starts a new group: buttons added after it without the flag belong to it, and
    // checking one clears the others of that group.
    r->Create(*this, "BUTTON", caption,
              WS_TABSTOP | BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP : 0), 0, x, y, w, h);
    TRadioButton& ref = *r;
    Adopt(std::move(r), x, y, w, h, akLeft | akTop);
    return ref;
}

TComboBox& TContainer::AddComboBox(int x, int y, int w, int h, bool pathText) {
    auto c = std::make_unique<TComboBox>();
    c->PathText = pathText;
    // For a combo box the height given at creation includes the dropped list, so h has to leave
    // room for the rows and not just for the closed box.
    c->Create(*this, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, w, h, pathText);
    TComboBox& ref = *c;
    Adopt(std::move(c), x, y, w, h, akLeft | akTop);
    return ref;
}

TEdit& TContainer::AddEdit(int x, int y, int w, int h) {
    auto e = std::make_unique<TEdit>();
    e->Create(*this, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, x, y, w, h);
    TEdit& ref = *e;
    Adopt(std::move(e), x, y, w, h, akLeft | akTop);
    return ref;
}

TMemo& TContainer::AddMemo(int x, int y, int w, int h, unsigned anchors, bool wrapped) {
    auto m = std::make_unique<TMemo>();
    m->PathText = wrapped;
    // A multiline edit breaks lines at its width only when it has neither WS_HSCROLL nor
    // ES_AUTOHSCROLL, so the wrapped form leaves out both.
    const DWORD style = wrapped ? WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL
                                : WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    m->Create(*this, "EDIT", "", style, WS_EX_CLIENTEDGE, x, y, w, h, wrapped);
    m->SetFont(wrapped ? UiFont(11) : FixedFont());
    TMemo& ref = *m;
    Adopt(std::move(m), x, y, w, h, anchors);
    return ref;
}

TListView& TContainer::AddListView(int x, int y, int w, int h, unsigned anchors, bool multiSelect, bool keepRows) {
    auto l = std::make_unique<TListView>();
    // keepRows is only a wish: where CanKeepRows says no, the list is an ordinary one. The answer
    // must be settled before Create, as it decides LVS_OWNERDATA, which cannot be switched on
    // later.
    l->keepsRows_ = keepRows && TListView::CanKeepRows();
    l->Create(*this, WC_LISTVIEWA, "",
              WS_TABSTOP | LVS_REPORT | (multiSelect ? 0 : LVS_SINGLESEL) | LVS_SHOWSELALWAYS |
                  (l->keepsRows_ ? LVS_OWNERDATA : 0),
              WS_EX_CLIENTEDGE, x, y, w, h);
    // Asked again now that the list is known by its handle: see
    // WideNotifications.
    if (l->keepsRows_) SendMessageA(l->Handle(), WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(Handle()), NF_REQUERY);
    TListView& ref = *l;
    Adopt(std::move(l), x, y, w, h, anchors);
    return ref;
}

TProgressBar& TContainer::AddProgressBar(int x, int y, int w, int h, unsigned anchors) {
    auto p = std::make_unique<TProgressBar>();
    p->Create(*this, PROGRESS_CLASSA, "", 0, 0, x, y, w, h);
    // PBM_SETRANGE packs both limits into one value, 16 bits each, so kRange has to fit in 16
    // bits.
    SendMessageA(p->Handle(), PBM_SETRANGE, 0, MAKELPARAM(0, TProgressBar::kRange));
    TProgressBar& ref = *p;
    Adopt(std::move(p), x, y, w, h, anchors);
    return ref;
}

// ---- layout

void TContainer::Realign(int w, int h) {
    // Places are worked out from the margins stored by Adopt, which stay as they are, so repeated
    // resizing adds up no error. With a right margin of 290, x 10 and width 100, a new width of
    // 500 gives x 110 when anchored right only, and width 200 when anchored left and right.
    // Without akRight or akBottom that direction is left alone.
    for (const auto& c : controls_) {
        const RECT& m = c->margins_;
        const unsigned a = c->Anchors;
        int x = c->Left(), y = c->Top(), cw = c->Width(), ch = c->Height();
        if (a & akRight) {
            if (a & akLeft) cw = w - m.right - x;
            else x = w - m.right - cw;
        }
        if (a & akBottom) {
            if (a & akTop) ch = h - m.bottom - y;
            else y = h - m.bottom - ch;
        }
        if (x != c->Left() || y != c->Top() || cw != c->Width() || ch != c->Height())
            c->SetBounds(x, y, cw, ch);
    }
}

void TContainer::InvalidateRect(const RECT& r) const {
    // No erasing is asked for, as Paint draws the background itself.
    if (Handle()) ::InvalidateRect(Handle(), &r, FALSE);
}

// ---- painting

HBRUSH TContainer::BackBrush() {
    // The container keeps ownership of the brush, also when it is returned to the system for
    // WM_CTLCOLORSTATIC, so callers must not delete it. After WM_DESTROY has freed it, the next
    // call makes a new one.
    if (!backBrush_ || backBrushColor_ != BackColor) {
        backBrush_.reset(CreateSolidBrush(BackColor));
        backBrushColor_ = BackColor;
    }
    return backBrush_.get();
}

void TContainer::PaintBackground(HDC dc, const RECT& client) { FillRect(dc, &client, BackBrush()); }

void TContainer::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    const RECT client = ClientRect();
    const RECT& area = ps.rcPaint;
    // EndPaint is needed even when there is nothing to draw, to close what BeginPaint opened.
    if (IsRectEmpty(&area)) {
        EndPaint(Handle(), &ps);
        return;
    }
    // The buffer covers only what is to be painted (two counters while a
    // scan runs, not the page), drawn in the page's own coordinates.
    {
        const UniqueMemoryDc mem(CreateCompatibleDC(dc));
        // Made from the window's context, not from mem: a new memory context holds a one-pixel
        // monochrome bitmap, and a bitmap compatible with it would have no colours.
        const UniqueBitmap bmp(CreateCompatibleBitmap(dc, area.right - area.left, area.bottom - area.top));
        HGDIOBJ old = SelectObject(mem.get(), bmp.get());
        // Shifts the drawing so that the corner of the area falls on the buffer's first pixel:
        // with area.left 50 and area.top 20, the page's point (50, 20) lands on (0, 0). BitBlt
        // below reads through the same shift, hence the equal source and target coordinates.
        SetViewportOrgEx(mem.get(), -area.left, -area.top, nullptr);
        PaintBackground(mem.get(), client);
        for (const auto& c : controls_) {
            auto* g = dynamic_cast<TGraphicControl*>(c.get());
            RECT clip;
            if (g && g->Visible() && IntersectRect(&clip, &g->Bounds(), &ps.rcPaint)) g->Paint(mem.get());
        }
        BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, mem.get(), area.left,
               area.top, SRCCOPY);
        // The bitmap must be out of the context before the end of the block deletes it.
        SelectObject(mem.get(), old);
    }
    EndPaint(Handle(), &ps);
}

// ---- mouse

TGraphicControl* TContainer::ControlAt(POINT p) const {
    // Searched from the last added to the first, the reverse of the painting order, so the control
    // drawn on top wins. One with no click, hand cursor or hint, unless it is a picture button, is
    // passed over and lets the mouse through to what lies beneath.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        auto* g = dynamic_cast<TGraphicControl*>(it->get());
        if (g && g->Visible() && g->Enabled() && PtInRect(&g->Bounds(), p) &&
            (g->OnClick || g->HandCursor || !g->Hint.empty() || dynamic_cast<TPictureButton*>(g)))
            return g;
    }
    return nullptr;
}

void TContainer::SetHot(TGraphicControl* control) {
    if (hot_ == control) return;
    TGraphicControl* old = hot_;
    hot_ = control;
    if (old) old->MouseLeave();
    if (hot_) hot_->MouseEnter();
    // Going from one hinted control to another activates the new hint without a Cancel between;
    // Cancel is called only when the old control had a hint and the new one has none.
    if (hot_ && !hot_->Hint.empty())
        HintWindow().Activate(hot_->Hint);
    else if (old && !old->Hint.empty())
        HintWindow().Cancel();
}

// ---- hints and the mouse leaving

void TContainer::AddHint(TGraphicControl& control, const std::string& hint) { control.Hint = hint; }

namespace {

constexpr UINT_PTR kMouseLeaveTimer = 0x4D4C;  // far from the small numbers of the forms' timers

// TrackMouseEvent is not on Windows 95, and whether every build of the
// systems this program is for has it is not certain enough to import it.
// Without it a timer looks whether the mouse is still over the window.
bool WatchMouseLeave(HWND hwnd) {
    using TrackMouseEventFn = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);
    if (auto track = OptionalEntry<TrackMouseEventFn>("user32.dll", "TrackMouseEvent")) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
        // The request serves for one WM_MOUSELEAVE only; the handler clears tracking_ so that the
        // next move asks again. If it fails, tracking_ stays false and the next move tries once
        // more.
        return track(&tme) != FALSE;
    }
    return SetTimer(hwnd, kMouseLeaveTimer, 100, nullptr) != 0;
}

bool MouseOver(HWND hwnd) {
    POINT p;
    // Over a child window, such as a button, WindowFromPoint gives that child, so the mouse counts
    // as having left the container.
    return GetCursorPos(&p) && WindowFromPoint(p) == hwnd;
}

}  // namespace

// Cases that break, and messages not named here, end in Default; the others answer by themselves.
LRESULT TContainer::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) break;  // nothing to lay out in an icon
            Realign(LOWORD(lParam), HIWORD(lParam));
            Resized(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_MOUSEMOVE: {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (captured_) {
                // While a control is pressed it alone follows the mouse, being told whether the
                // pointer is over it; hot_ and the hints wait for the release.
                captured_->MouseCaptureMoved(PtInRect(&captured_->Bounds(), p) != FALSE);
                return 0;
            }
            if (!tracking_) tracking_ = WatchMouseLeave(Handle());
            SetHot(ControlAt(p));
            return 0;
        }
        case WM_TIMER:
            if (wParam != kMouseLeaveTimer) break;
            if (!MouseOver(Handle())) {
                // Unlike TrackMouseEvent the timer repeats, so it is stopped before the leave is
                // handled as if the system had sent it.
                KillTimer(Handle(), kMouseLeaveTimer);
                return HandleMessage(WM_MOUSELEAVE, 0, 0);
            }
            return 0;
        case WM_MOUSELEAVE:
            tracking_ = false;
            if (!captured_) SetHot(nullptr);
            return 0;
        case WM_LBUTTONDOWN:
        // The second press of a double click is treated like the first, so quick clicking on a
        // button loses no press.
        case WM_LBUTTONDBLCLK: {
            HintWindow().Cancel();  // a click puts the hint away until the mouse comes back
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (TGraphicControl* g = ControlAt(p)) {
                captured_ = g;
                // With the capture the release arrives here even when the button is let go outside
                // the window. Coordinates may then be negative, which is why they are read with
                // GET_X_LPARAM and not LOWORD.
                SetCapture(Handle());
                g->MouseDown();
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            if (!captured_) return 0;
            TGraphicControl* g = captured_;
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler
            // would otherwise call MouseUp a second time.
            captured_ = nullptr;
            ReleaseCapture();
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const bool inside = PtInRect(&g->Bounds(), p) != FALSE;
            g->MouseUp();
            SetHot(ControlAt(p));
            // Click comes last, when the pressed and hot states are settled, since its handler may
            // run for long or open a dialog. Letting go outside the control cancels the click.
            if (inside && g->Enabled()) g->Click();
            return 0;
        }
        case WM_CAPTURECHANGED:
            // The capture went elsewhere in the middle of a press: the control is released without
            // a click.
            if (captured_ && reinterpret_cast<HWND>(lParam) != Handle()) {
                captured_->MouseUp();
                captured_ = nullptr;
            }
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT && hot_ && hot_->HandCursor) {
                SetCursor(LoadCursor(nullptr, IDC_HAND));
                // TRUE keeps the default handling from putting the window's own cursor back.
                return TRUE;
            }
            break;
        case WM_COMMAND:
            // lParam is the control's window; it is zero for menus and accelerators, which are
            // left to Default.
            if (lParam) {
                auto* c = reinterpret_cast<TWinControl*>(
                    GetWindowLongPtrA(reinterpret_cast<HWND>(lParam), GWLP_USERDATA));
                if (c) c->Command(HIWORD(wParam));
                return 0;
            }
            break;
        case WM_NOTIFYFORMAT: {
            auto* c = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(reinterpret_cast<HWND>(wParam), GWLP_USERDATA));
            if (lParam == NF_QUERY && c && c->WideNotifications()) return NFR_UNICODE;
            break;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            auto* c = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(header->hwndFrom, GWLP_USERDATA));
            // A list view passes on the notifications of its own header, whose user data is not
            // set by this program. Only direct children are therefore taken to be controls, and c
            // is not used before that check.
            if (c && GetParent(header->hwndFrom) == Handle()) return c->Notify(header);
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            // Check boxes and radio buttons sit on the page's colour.
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Read-only edits, such as the memos made by AddMemo, ask with WM_CTLCOLORSTATIC too,
            // so they get the page's colour as well.
            SetBkColor(dc, BackColor);
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(BackBrush());
        }
        case WM_DESTROY:
            if (hot_ && !hot_->Hint.empty()) HintWindow().Cancel();
            backBrush_.reset();
            break;
    }
    return Default(msg, wParam, lParam);
}

// ---- panel, form, notebook

void TPanel::Create(HWND parent, int x, int y, int w, int h) {
    // WS_EX_CONTROLPARENT lets the Tab key reach the controls inside the panel, and
    // WS_CLIPCHILDREN keeps Paint from drawing over child windows.
    CreateHandle(WS_EX_CONTROLPARENT, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                 x, y, w, h, parent);
    SetDesignSize(w, h);
}

void TForm::CreateForm(const std::string& caption, int width, int height, DWORD style,
                       DWORD exStyle, HWND owner) {
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    CreateHandle(exStyle | WS_EX_CONTROLPARENT, caption, style | WS_CLIPCHILDREN, x, y, width,
                 height, owner);
    const RECT client = ClientRect();
    SetDesignSize(client.right, client.bottom);
}

void TForm::CreateDialogForm(const std::string& caption, int clientW, int clientH, HWND owner) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT r{0, 0, clientW, clientH};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // The adjusted rectangle starts at negative coordinates, so the outer size is a difference: a
    // client width of 300 with borders of 3 runs from -3 to 303 and gives 306.
    CreateForm(caption, r.right - r.left, r.bottom - r.top, style, exStyle, owner);
    SetDesignSize(clientW, clientH);
}

void TForm::ShowModal() {
    HWND owner = GetWindow(Handle(), GW_OWNER);
    // An owner that was already disabled, for instance by another modal form, is left so at the
    // end.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    modal_ = true;
    closeRequested_ = false;
    ShowWindow(Handle(), SW_SHOW);
    UpdateWindow(Handle());
    // The form is shown but its loop has not begun; a Close called from here posts WM_CLOSE, which
    // the loop then picks up.
    if (Application().OnModalShow) Application().OnModalShow(*this);
    MSG msg;
    while (!closeRequested_) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the main loop
            break;
        }
        // Handles Tab, arrows and the like; a message it has taken must not be dispatched again.
        if (!IsDialogMessageA(Handle(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    modal_ = false;
    // The owner is enabled before the form is hidden: with it still disabled, the system would
    // activate some other window, perhaps another program's.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    ShowWindow(Handle(), SW_HIDE);
    if (owner) SetActiveWindow(owner);
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CLOSE:
            Closing();
            if (modal_) {
                // Only ends the loop in ShowModal, which hides the window; it is not destroyed and
                // the form can be shown again.
                closeRequested_ = true;
                return 0;
            }
            DestroyWindow(Handle());
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // cx alone decides whether a limit applies, so cy has to be set along with it.
            if (MinSize.cx) info->ptMinTrackSize = {MinSize.cx, MinSize.cy};
            if (MaxSize.cx) info->ptMaxTrackSize = {MaxSize.cx, MaxSize.cy};
            return 0;
        }
    }
    return TContainer::HandleMessage(msg, wParam, lParam);
}

// The page's place in pages_ and names_ is its index, so both grow together. Pages are not in
// controls_: Realign does not see them, and Resized fits them instead. A new page is hidden at
// once, as TPanel::Create makes it visible, and none is shown until SetPageIndex is called.
void TNotebook::AdoptPage(std::unique_ptr<TPanel> page, const std::string& name) {
    const RECT client = ClientRect();
    page->Create(Handle(), 0, 0, client.right, client.bottom);
    ShowWindow(page->Handle(), SW_HIDE);
    pages_.push_back(std::move(page));
    names_.push_back(name);
}

void TNotebook::SetPageIndex(int index) {
    // The present page and an index out of range are ignored, without calling OnPageChanged.
    if (index == index_ || index < 0 || index >= PageCount()) return;
    if (index_ >= 0) ShowWindow(pages_[static_cast<size_t>(index_)]->Handle(), SW_HIDE);
    index_ = index;
    ShowWindow(pages_[static_cast<size_t>(index_)]->Handle(), SW_SHOW);
    if (OnPageChanged) OnPageChanged();
}

void TNotebook::Resized(int width, int height) {
    // Hidden pages are sized too, so that a page is already laid out when it is shown.
    for (auto& p : pages_) p->SetBounds(0, 0, width, height);
}

}  // namespace tw
