/*
 * Draws the light controls onto their container's device context and drives the windowed ones
 * through messages to the system. Setters of light controls compare, store and invalidate, and the
 * new look appears when the container next calls Paint. Windowed controls mostly keep their state
 * in the window itself, so Create must run before calls that read or set it. Text marked as a path
 * goes through the wide calls when the system offers them, otherwise through the ANSI ones. The
 * list view works in two modes: the system's control holds the rows, or rows_ does and Notify
 * answers the control's requests for text.
 */
#include "ui/Controls.h"

#include "base/Text.h"
#include "sys/Handle.h"
#include "ui/Container.h"
#include "ui/Drawing.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"
#include "win/PathForms.h"
#include "win/WideWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace tw {

// Callers give a size, but the rectangle keeps edges: (10, 20, 100, 30) is stored as left 10, top
// 20, right 110, bottom 50.
void TControl::SetBounds(int x, int y, int w, int h) { bounds_ = {x, y, x + w, y + h}; }

namespace {

// pathText: the text is a path of the program's, drawn in wide characters
// on the NT family so that a name outside the code page shows as it is.
void DrawCaption(HDC dc, const std::string& text, RECT& r, UINT flags, bool pathText) {
    using DrawTextWFn = int(WINAPI*)(HDC, LPCWSTR, int, LPRECT, UINT);
    // Looked up once, at the first caption drawn, and kept for the life of the process. A null
    // result sends every caption down the ANSI branch.
    static const DrawTextWFn drawWide = SystemEntry<DrawTextWFn>(GetModuleHandleA("user32.dll"), "DrawTextW");
    if (pathText && PathsAreUtf8() && drawWide) {
        // The length passed on is counted in wide characters after the conversion, not in the
        // bytes of text, which can be more.
        const std::wstring wide = WideOfUtf8(text);
        drawWide(dc, wide.c_str(), static_cast<int>(wide.size()), &r, flags);
    } else {
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    }
}

}  // namespace

// ---- graphic controls

void TGraphicControl::SetBounds(int x, int y, int w, int h) {
    // Marks the old place before bounds_ changes and the new one after it. Without the first call
    // the control's picture would stay behind where it stood.
    Invalidate();
    TControl::SetBounds(x, y, w, h);
    Invalidate();
}

void TGraphicControl::Invalidate() const {
    // A control without a parent has nowhere to be drawn, so setters may be called before it is
    // put in a container.
    if (parent_) parent_->InvalidateRect(bounds_);
}

void TGraphicControl::SetVisible(bool v) {
    if (visible_ == v) return;
    // The same rectangle is marked for showing and for hiding: a hidden control's place has to be
    // painted again without it.
    visible_ = v;
    Invalidate();
}

void TGraphicControl::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    Invalidate();
}

void TLabel::SetCaption(const std::string& text) {
    if (caption_ == text) return;
    caption_ = text;
    Invalidate();
}

void TLabel::SetColor(COLORREF c) {
    if (color_ == c) return;
    color_ = c;
    Invalidate();
}

void TLabel::SetUnderline(bool u) {
    // Only the underline bit changes, so a bold label stays bold. SetFont does the comparing and
    // the repaint.
    SetFont(pixels_, u ? (style_ | fsUnderline) : (style_ & ~fsUnderline));
}

void TLabel::SetFont(int pixels, unsigned style) {
    if (pixels_ == pixels && style_ == style) return;
    pixels_ = pixels;
    style_ = style;
    Invalidate();
}

void TLabel::Paint(HDC dc) {
    RECT r = bounds_;
    // With a bar, the whole of bounds_ is filled and only the text is moved in by 6 on each side:
    // a label from 10 to 110 has its text between 16 and 104. The brush is a temporary that is
    // destroyed once FillRect has returned.
    if (BarColor != CLR_INVALID) {
        FillRect(dc, &r, UniqueBrush(CreateSolidBrush(BarColor)).get());
        r.left += 6;
        r.right -= 6;
    }
    HGDIOBJ old = SelectObject(dc, UiFont(pixels_, style_));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled_ ? color_ : GetSysColor(COLOR_GRAYTEXT));
    // DT_NOPREFIX keeps an ampersand in a caption as a plain character instead of an underline
    // mark.
    UINT flags = Alignment | DT_NOPREFIX;
    // DT_VCENTER works only together with DT_SINGLELINE, so a heading on a bar is centred in
    // height only when it does not wrap.
    flags |= WordWrap ? DT_WORDBREAK : (DT_SINGLELINE | (BarColor != CLR_INVALID ? DT_VCENTER : 0));
    if (PathEllipsis) flags |= DT_PATH_ELLIPSIS;
    DrawCaption(dc, caption_, r, flags, PathText);
    // Puts the earlier font back, so the device context does not go on holding this label's font
    // for whatever is drawn next.
    SelectObject(dc, old);
}

void TPictureButton::SetPictures(HBITMAP normal, HBITMAP hover, HBITMAP pressed, HBITMAP held) {
    // Only the handles are stored, and the button destroys none of them. Whoever made the pictures
    // must keep them alive as long as the button may paint.
    pictures_[Normal] = normal;
    pictures_[Hover] = hover;
    pictures_[Pressed] = pressed;
    pictures_[Held] = held;
    Invalidate();
}

void TPictureButton::SetState(State s) {
    if (state_ == s) return;
    state_ = s;
    Invalidate();
}

void TPictureButton::MouseEnter() {
    // down_ remembers a press that began on this button, so coming back with the mouse still down
    // shows Pressed again rather than Hover. A press, a move off, a move back and a release go
    // through Pressed, Held, Pressed and Hover.
    SetState(down_ ? Pressed : Hover);
    TGraphicControl::MouseEnter();
}

void TPictureButton::MouseLeave() {
    SetState(down_ ? Held : Normal);
    TGraphicControl::MouseLeave();
}

void TPictureButton::MouseDown() {
    down_ = true;
    SetState(Pressed);
}

void TPictureButton::MouseUp() {
    down_ = false;
    // Pressed means that the mouse was still over the button at the release, so it goes to Hover.
    // From Held the mouse is elsewhere and the button returns to Normal.
    SetState(state_ == Pressed ? Hover : Normal);
}

// Changes only the picture; down_ stays as it is until MouseUp, so the mouse may cross the edge
// any number of times during one press.
void TPictureButton::MouseCaptureMoved(bool inside) { SetState(inside ? Pressed : Held); }

void TPictureButton::Paint(HDC dc) {
    // A state without a picture of its own falls back to the normal one, so a button can be given
    // fewer than four.
    HBITMAP picture = pictures_[state_] ? pictures_[state_] : pictures_[Normal];
    DrawAlphaBitmap(dc, picture, bounds_.left, bounds_.top, Width(), Height(),
                    static_cast<BYTE>(enabled_ ? 255 : 110));
}

void TImage::Paint(HDC dc) {
    // The icon and the bitmap are independent: setting one does not clear the other, and with both
    // set the bitmap is drawn over the icon. Both are given the control's full width and height.
    if (icon_) DrawIconEx(dc, bounds_.left, bounds_.top, icon_.get(), Width(), Height(), 0, nullptr, DI_NORMAL);
    if (bitmap_) DrawAlphaBitmap(dc, bitmap_, bounds_.left, bounds_.top, Width(), Height());
}

// ---- windowed controls

TWinControl::~TWinControl() {
    // The object owns its window. Windows lets only the thread that created a window destroy it,
    // so the object has to be deleted on that thread.
    if (hwnd_) DestroyWindow(hwnd_);
}

void TWinControl::Create(TContainer& parent, const char* className, const std::string& caption,
                         DWORD style, DWORD exStyle, int x, int y, int w, int h, bool wide) {
    using CreateWFn = HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                    LPVOID);
    static const CreateWFn createWide = SystemEntry<CreateWFn>(GetModuleHandleA("user32.dll"), "CreateWindowExW");
    // Three things must hold for a wide window: the caller asks for it, the entry exists and wide
    // messages can be sent. The caption is then read as UTF-8, while the class name is always
    // taken as code page text.
    if (wide && createWide && SendMessageWide()) {
        hwnd_ = createWide(exStyle, WideOfAnsi(className).c_str(), WideOfUtf8(caption).c_str(),
                           WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent.Handle(), nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    } else {
        hwnd_ = CreateWindowExA(exStyle, className, caption.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                parent.Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    // The window leads back to its object only from here on. Messages sent while it was being
    // created find zero in this slot.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A new window starts with the system's own font, so the pages' font has to be set once it
    // exists.
    SetFont(UiFont(11));
}

void TWinControl::SetBounds(int x, int y, int w, int h) {
    TControl::SetBounds(x, y, w, h);
    // The control draws itself anew where it lands: the bits the system
    // would copy from where it stood may already be another control's
    // (a list that grew over a button's old place), and a control of the
    // same size gets no other paint.
    if (hwnd_) SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

std::string TWinControl::Caption() const {
    // The reported length leaves out the ending zero, hence the one extra. It can be larger than
    // the real text, so the result is taken up to the first zero and not by the size of the
    // buffer.
    std::vector<char> buf(static_cast<size_t>(GetWindowTextLengthA(hwnd_)) + 1);
    GetWindowTextA(hwnd_, buf.data(), static_cast<int>(buf.size()));
    return buf.data();
}

void TWinControl::SetCaption(const std::string& text) { SetWindowTextA(hwnd_, text.c_str()); }

bool TCheckBox::Checked() const {
    // Only a full check mark counts; the indeterminate state reads as not checked.
    return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
    if (Checked() == checked) return;
    // BM_SETCHECK makes the button send no BN_CLICKED, so OnClick is called by hand, after the new
    // state is in place for the handler to read. Setting the state it already has returns above
    // and raises nothing.
    SendMessageA(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (OnClick) OnClick();
}

void TComboBox::AddItem(const std::string& text) {
    // The same test stands in ItemText, so an entry goes in and comes back by the same form.
    // PathText must therefore not change once entries have been added.
    if (const auto send = PathText ? SendMessageWide() : nullptr) {
        send(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideOfUtf8(text).c_str()));
        return;
    }
    SendMessageA(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// CB_ERR, which is -1, comes back when no entry is chosen.
int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0)); }

// An index of -1 clears the choice.
void TComboBox::SetItemIndex(int index) { SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

int TComboBox::ItemCount() const { return static_cast<int>(SendMessageA(hwnd_, CB_GETCOUNT, 0, 0)); }

std::string TComboBox::ItemText(int index) const {
    if (const auto send = PathText ? SendMessageWide() : nullptr) {
        const LRESULT n = send(hwnd_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
        // An index outside the list gives an empty string. The check has to come before the cast,
        // which would turn the -1 into a huge buffer size.
        if (n == CB_ERR) return {};
        std::vector<wchar_t> buf(static_cast<size_t>(n) + 1);
        send(hwnd_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
        return PathOfWide(buf.data());
    }
    const LRESULT n = SendMessageA(hwnd_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == CB_ERR) return {};
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    SendMessageA(hwnd_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
    return buf.data();
}

void TComboBox::Clear() { SendMessageA(hwnd_, CB_RESETCONTENT, 0, 0); }

void TProgressBar::SetPosition(int position) {
    // Values outside the range are brought to its ends: 1200 is stored as 1000 and -5 as 0.
    // Clamping first also makes repeated values beyond the end count as no move.
    position = std::clamp(position, 0, kRange);
    // Set only when it moves: the bar repaints itself at every set.
    if (position == position_) return;
    position_ = position;
    SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The break goes between lines and not after the last one, which is what Lines relies on
        // to give the same list back. The edit control needs the pair of characters to start a new
        // line.
        if (i) text += "\r\n";
        text += lines[i];
    }
    if (const auto send = PathText ? SendMessageWide() : nullptr)
        send(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WideOfUtf8(text).c_str()));
    else
        SetCaption(text);
}

std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> lines;
    std::string text;
    if (const auto send = PathText ? SendMessageWide() : nullptr) {
        std::vector<wchar_t> buf(static_cast<size_t>(send(hwnd_, WM_GETTEXTLENGTH, 0, 0)) + 1);
        send(hwnd_, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
        text = PathOfWide(buf.data());
    } else {
        text = Caption();
    }
    size_t start = 0;
    // Allowing start to equal the size keeps a last empty line: "a" and "" are stored as "a", CR,
    // LF, the first round takes "a" and moves start to 3, and the second adds the empty rest. An
    // empty text gives no lines, so a single empty line comes back as none.
    while (start <= text.size() && !text.empty()) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

void TListView::SetColumns(const std::vector<TListColumn>& columns) {
    // The info tip shows a row's whole text (comctl32 4.70 on; older ones
    // ignore the style).
    ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    // Kept as the least width GiveRoomToLastColumn may set. It stays -1 until columns are given,
    // which that method takes as a sign to do nothing.
    if (!columns.empty()) lastColumnMade_ = columns.back().width;
    for (size_t i = 0; i < columns.size(); ++i) {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        // The cast is only for the structure's type; the message reads the caption and keeps its
        // own copy.
        col.pszText = const_cast<char*>(columns[i].caption.c_str());
        col.cx = columns[i].width;
        SendMessageA(hwnd_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&col));
    }
}

int TListView::ColumnWidth(int column) const { return ListView_GetColumnWidth(hwnd_, column); }

void TListView::SetColumnWidth(int column, int width) { ListView_SetColumnWidth(hwnd_, column, width); }

void TListView::FitLastColumn() {
    HWND header = ListView_GetHeader(hwnd_);
    const int columns = header ? Header_GetItemCount(header) : 0;
    if (columns < 1) return;
    int others = 0;
    for (int c = 0; c < columns - 1; ++c) others += ColumnWidth(c);
    RECT inside;
    GetClientRect(hwnd_, &inside);
    const int room = inside.right - others;
    // Acts only when the last column sticks out and some room is left. With 300 inside and 200
    // taken by the others, a last column of 110 becomes 100, while one of 90 stays as it is.
    if (room > 0 && room < ColumnWidth(columns - 1)) {
        SetColumnWidth(columns - 1, room);
        // The narrower width becomes the new minimum; otherwise the next SetBounds could widen the
        // column again and bring the scroll bar back.
        lastColumnMade_ = room;
    }
}

void TListView::SetBounds(int x, int y, int w, int h) {
    TWinControl::SetBounds(x, y, w, h);
    // Comes after the window has its new size, since the room is measured from the client area.
    if (LastColumnTakesRoom) GiveRoomToLastColumn();
}

void TListView::GiveRoomToLastColumn() {
    HWND header = hwnd_ ? ListView_GetHeader(hwnd_) : nullptr;
    const int columns = header ? Header_GetItemCount(header) : 0;
    // Also covers a list whose window does not exist yet: the header is null then and the count is
    // 0.
    if (columns < 1 || lastColumnMade_ < 0) return;
    int others = 0;
    for (int c = 0; c < columns - 1; ++c) others += ColumnWidth(c);
    RECT inside;
    GetClientRect(hwnd_, &inside);
    const int room = inside.right - others;
    // The larger of the two widths wins. With a minimum of 100 and 200 taken by the other columns,
    // a client width of 350 gives 150, and one of 250 gives 100 and lets the list scroll.
    const int width = room > lastColumnMade_ ? room : lastColumnMade_;
    if (width != ColumnWidth(columns - 1)) SetColumnWidth(columns - 1, width);
}

std::string TListView::RowTip(int row) const {
    HWND header = ListView_GetHeader(hwnd_);
    const int columns = header ? Header_GetItemCount(header) : 0;
    std::string tip;
    for (int c = 0; c < columns; ++c) {
        const std::string text = ItemText(row, c);
        // Empty cells get no line, so the tip does not show captions with nothing behind them.
        if (text.empty()) continue;
        if (!tip.empty()) tip += "\r\n";
        tip += ColumnCaption(c) + ": " + text;
    }
    return tip;
}

std::string TListView::ColumnCaption(int column) const {
    // Starts empty, so a column that does not exist gives an empty caption. A caption longer than
    // 255 characters is cut.
    char buf[256] = "";
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    col.pszText = buf;
    col.cchTextMax = sizeof buf;
    SendMessageA(hwnd_, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col));
    return buf;
}

bool TListView::CanKeepRows() {
    using DllGetVersionFn = HRESULT(WINAPI*)(void*);
    // The presence of the entry is the whole test, and it is not called: comctl32 exports it from
    // 4.71 on, the first version that can leave rows to their owner.
    return OptionalEntry<DllGetVersionFn>("comctl32.dll", "DllGetVersion") != nullptr;
}

bool TListView::WideNotifications() const { return keepsRows_ && SendMessageWide(); }

// In kept mode the answer comes from rows_, so it is right even between a change to rows_ and the
// message that tells the control.
int TListView::Count() const { return keepsRows_ ? static_cast<int>(rows_.size()) : ListView_GetItemCount(hwnd_); }

namespace {

int InsertRow(HWND view, int at, const std::string& caption, LPARAM data, bool pathText) {
    if (const auto send = pathText ? SendMessageWide() : nullptr) {
        // A local copy is enough, since the control copies the text before the message returns.
        std::wstring wide = WideOfUtf8(caption);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = wide.data();
        item.lParam = data;
        return static_cast<int>(send(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<char*>(caption.c_str());
    item.lParam = data;
    return static_cast<int>(SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

}  // namespace

// The place must lie between 0 and Count(). The marks are read first, then rows_ grows, then the
// control learns the new count, because from that moment it may ask for the texts of the new
// places.
int TListView::InsertKeptRow(int at, const std::string& caption, const std::vector<std::string>& subItems,
                             LPARAM data) {
    std::vector<std::string> texts;
    texts.reserve(subItems.size() + 1);
    texts.push_back(caption);
    texts.insert(texts.end(), subItems.begin(), subItems.end());
    const bool last = at == Count();
    // The control knows rows by place alone: the marks of the rows after
    // the new one move down with them.
    std::vector<int> selected;
    int focused = -1;
    if (!last) {
        selected = SelectedRows();
        focused = ListView_GetNextItem(hwnd_, -1, LVNI_FOCUSED);
    }
    rows_.insert(rows_.begin() + at, {std::move(texts), data});
    ListView_SetItemCountEx(hwnd_, static_cast<int>(rows_.size()), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    if (last) return at;
    if (!selected.empty() || focused >= 0) {
        // Row -1 means every row, so all marks are cleared before they are set again. With rows 2
        // and 5 selected, an insert at 3 leaves 2 alone and marks 6.
        ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (const int row : selected)
            ListView_SetItemState(hwnd_, row >= at ? row + 1 : row, LVIS_SELECTED, LVIS_SELECTED);
        if (focused >= 0) ListView_SetItemState(hwnd_, focused >= at ? focused + 1 : focused, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    // The count was set without a full repaint, yet each row from the new one down now shows
    // another text, so just that stretch is drawn again.
    ListView_RedrawItems(hwnd_, at, Count() - 1);
    return at;
}

int TListView::AddRow(const std::string& caption, const std::vector<std::string>& subItems, LPARAM data) {
    if (keepsRows_) return InsertKeptRow(Count(), caption, subItems, data);
    const int row = InsertRow(hwnd_, Count(), caption, data, PathText);
    // Column 0 is the caption, so the first sub-item goes into column 1.
    for (size_t i = 0; i < subItems.size(); ++i) SetItemText(row, static_cast<int>(i) + 1, subItems[i]);
    return row;
}

int TListView::AddRowSorted(const std::string& caption, const std::vector<std::string>& subItems,
                            LPARAM data) {
    // A binary search for the first caption greater than the new one, so equal captions keep the
    // order they were added in. With a, c, c, e and a new c, the middle 2 is not greater and lo
    // becomes 3, then e is greater and the row goes in at 3. The rows present must already be in
    // this order.
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const std::string other = ItemText(mid, 0);
        const int order = PathText ? ComparePathText(other, caption)
                                   : CompareStringA(LOCALE_USER_DEFAULT, 0, other.c_str(), -1, caption.c_str(), -1);
        if (order == CSTR_GREATER_THAN)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (keepsRows_) return InsertKeptRow(lo, caption, subItems, data);
    const int row = InsertRow(hwnd_, lo, caption, data, PathText);
    for (size_t i = 0; i < subItems.size(); ++i) SetItemText(row, static_cast<int>(i) + 1, subItems[i]);
    return row;
}

LPARAM TListView::ItemData(int row) const {
    // 0 is returned for a row that does not exist and is also the default data, so callers cannot
    // tell the two apart by it.
    if (keepsRows_) return row >= 0 && row < Count() ? rows_[static_cast<size_t>(row)].data : 0;
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    return SendMessageA(hwnd_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}

void TListView::SetItemData(int row, LPARAM data) {
    if (keepsRows_) {
        if (row >= 0 && row < Count()) rows_[static_cast<size_t>(row)].data = data;
        return;
    }
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = data;
    SendMessageA(hwnd_, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void TListView::EndUpdate() {
    SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
    // Turning drawing on does not paint what changed while it was off, so the whole list is
    // marked. No count is kept: one EndUpdate ends any number of BeginUpdate calls.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

namespace {

// One body for the ANSI and the wide message of each: Item and Char are
// LVITEMA and char, or LVITEMW and wchar_t.
template <typename Item, typename Char, typename Send>
std::basic_string<Char> ReadItemText(Send send, HWND view, UINT message, int row, int column) {
    // The buffer starts zeroed, so a failed read gives an empty string. Text from the control is
    // cut after 1023 characters; kept rows do not pass through here.
    std::vector<Char> buf(1024);
    Item item{};
    item.iSubItem = column;
    item.pszText = buf.data();
    item.cchTextMax = static_cast<int>(buf.size());
    send(view, message, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf.data();
}

template <typename Item, typename Char, typename Send>
void WriteItemText(Send send, HWND view, UINT message, int row, int column, const Char* text) {
    Item item{};
    item.iSubItem = column;
    item.pszText = const_cast<Char*>(text);
    send(view, message, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

std::string TListView::ItemText(int row, int column) const {
    if (keepsRows_) {
        if (row < 0 || row >= Count() || column < 0) return {};
        const std::vector<std::string>& texts = rows_[static_cast<size_t>(row)].texts;
        // A kept row may have fewer texts than the list has columns; the missing ones read as
        // empty.
        return static_cast<size_t>(column) < texts.size() ? texts[static_cast<size_t>(column)] : std::string();
    }
    if (const auto send = PathText ? SendMessageWide() : nullptr)
        return PathOfWide(ReadItemText<LVITEMW, wchar_t>(send, hwnd_, LVM_GETITEMTEXTW, row, column).c_str());
    return ReadItemText<LVITEMA, char>(SendMessageA, hwnd_, LVM_GETITEMTEXTA, row, column);
}

void TListView::SetItemText(int row, int column, const std::string& text) {
    if (keepsRows_) {
        if (row < 0 || row >= Count() || column < 0) return;
        std::vector<std::string>& texts = rows_[static_cast<size_t>(row)].texts;
        // Fills the gap with empty texts: a row holding only its caption that is given column 3
        // grows to four entries, with columns 1 and 2 empty.
        if (texts.size() <= static_cast<size_t>(column)) texts.resize(static_cast<size_t>(column) + 1);
        texts[static_cast<size_t>(column)] = text;
        // The control has no copy of the text to update, so it is made to draw the row and ask for
        // the text again.
        ListView_RedrawItems(hwnd_, row, row);
        return;
    }
    if (const auto send = PathText ? SendMessageWide() : nullptr)
        WriteItemText<LVITEMW>(send, hwnd_, LVM_SETITEMTEXTW, row, column, WideOfUtf8(text).c_str());
    else
        WriteItemText<LVITEMA>(SendMessageA, hwnd_, LVM_SETITEMTEXTA, row, column, text.c_str());
}

void TListView::DeleteRow(int row) {
    if (keepsRows_) {
        if (row < 0 || row >= Count()) return;
        // The row leaves rows_ before the control is told, so any text it asks for while closing
        // the gap already matches the new places.
        rows_.erase(rows_.begin() + row);
    }
    // The control moves the marks of the rows after it, kept rows or not.
    ListView_DeleteItem(hwnd_, row);
}

void TListView::Clear() {
    rows_.clear();
    ListView_DeleteAllItems(hwnd_);
}

// The search starts before the first row, so with several rows selected this is the topmost one.
int TListView::Selected() const { return ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED); }

std::vector<int> TListView::SelectedRows() const {
    std::vector<int> rows;
    // Each search begins after the row just found, which gives ascending order and ends at -1.
    for (int row = Selected(); row >= 0; row = ListView_GetNextItem(hwnd_, row, LVNI_SELECTED)) rows.push_back(row);
    return rows;
}

void TListView::Select(int row) {
    // Adds to the selection: where several rows may be selected, the others stay selected. A row
    // of -1 would mean every row to the control.
    ListView_SetItemState(hwnd_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

namespace {

// As much of text as room holds, ended.
template <typename Char>
void CopyCut(const std::basic_string<Char>& text, Char* room, int roomSize) {
    if (!room || roomSize <= 0) return;
    // The room counts the ending zero: a room of 4 takes "abc" out of "abcdef". The test above has
    // to come first, since a size of 0 would turn into a huge number here.
    const size_t n = std::min(text.size(), static_cast<size_t>(roomSize - 1));
    text.copy(room, n);
    room[n] = Char();
}

}  // namespace

// A text of the list's into a notification's room: the control gives the
// wide or the narrow form by what its parent asked for.
void TListView::GiveText(const std::string& text, bool wide, void* room, int roomSize) const {
    if (wide) {
        CopyCut(PathText ? WideOfUtf8(text) : WideOfAnsi(text), static_cast<wchar_t*>(room), roomSize);
    } else {
        // The converter reports here whether characters had no place in the code page; the text is
        // given either way, so the flag is not read.
        bool lost = false;
        CopyCut(PathText ? AnsiOfPath(text, lost) : text, static_cast<char*>(room), roomSize);
    }
}

int TListView::FindKeptRow(const NMLVFINDITEMW& find, bool wide) const {
    // A control that leaves its rows to their owner cannot search them when the user types, so the
    // search is done here. Searches by anything other than text are answered with -1.
    if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.lvfi.psz) return -1;
    // What the user typed, in the program's form: a path's on the NT
    // family, the code page's otherwise.
    bool lost = false;
    // Both sides are folded the same way and only for ASCII letters, so accented letters match
    // only in the same case.
    const std::string typed = UpperCaseAscii(
        wide ? (PathText ? PathOfWide(find.lvfi.psz) : AnsiOfWide(find.lvfi.psz, lost))
             : std::string(reinterpret_cast<const char*>(find.lvfi.psz)));
    const int n = Count();
    if (typed.empty() || n == 0) return -1;
    const bool partial = (find.lvfi.flags & LVFI_PARTIAL) != 0;
    // A start outside the list, such as -1, begins at the first row.
    const int start = find.iStart >= 0 && find.iStart < n ? find.iStart : 0;
    for (int i = 0; i < n; ++i) {
        // Goes round from the start: with 5 rows and a start of 3 the order is 3, 4, 0, 1, 2.
        // Reaching row 0 later than the first step means the end was passed, which is allowed only
        // when the control asks for wrapping.
        const int row = (start + i) % n;
        if (row == 0 && i > 0 && !(find.lvfi.flags & LVFI_WRAP)) break;
        // A kept row has at least its caption: InsertKeptRow puts it first and SetItemText only
        // ever lengthens the texts.
        const std::string& caption = rows_[static_cast<size_t>(row)].texts[0];
        if (partial ? UpperCaseAscii(std::string_view(caption).substr(0, typed.size())) == typed
                    : UpperCaseAscii(caption) == typed)
            return row;
    }
    return -1;
}

LRESULT TListView::Notify(NMHDR* header) {
    if (header->code == LVN_GETINFOTIPW || header->code == LVN_GETINFOTIPA) {
        // The whole row, as the program's text.
        auto& tip = *reinterpret_cast<NMLVGETINFOTIPW*>(header);
        if (tip.iItem >= 0) GiveText(RowTip(tip.iItem), header->code == LVN_GETINFOTIPW, tip.pszText, tip.cchTextMax);
        return 0;
    }
    if (keepsRows_ && (header->code == LVN_GETDISPINFOW || header->code == LVN_GETDISPINFOA)) {
        // The narrow and the wide record differ only in the text's type.
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        // The control may ask for other parts of the item as well; only the text is filled in.
        if (item.mask & LVIF_TEXT)
            GiveText(ItemText(item.iItem, item.iSubItem), header->code == LVN_GETDISPINFOW, item.pszText,
                     item.cchTextMax);
        return 0;
    }
    if (keepsRows_ && (header->code == LVN_ODFINDITEMW || header->code == LVN_ODFINDITEMA))
        return FindKeptRow(*reinterpret_cast<NMLVFINDITEMW*>(header), header->code == LVN_ODFINDITEMW);
    if (header->code == NM_CLICK && OnClick) OnClick();
    // The control tells every change to a row this way, each text set
    // included; only a change of selection or focus is the owner's.
    if (header->code == LVN_ITEMCHANGED && OnSelect) {
        const auto& change = *reinterpret_cast<NMLISTVIEW*>(header);
        // The exclusive or leaves the bits that differ between the old and the new state, so a
        // change that touches neither selection nor focus raises nothing. Moving from one row to
        // another can raise OnSelect more than once, as each row reports its own change.
        if ((change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & (LVIS_SELECTED | LVIS_FOCUSED)))
            OnSelect();
    }
    if (header->code == NM_CUSTOMDRAW && (IsBand || CellColor))
        return CustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    return 0;
}

LRESULT TListView::CustomDraw(NMLVCUSTOMDRAW& draw) {
    const int row = static_cast<int>(draw.nmcd.dwItemSpec);
    switch (draw.nmcd.dwDrawStage) {
        // Each answer asks for the next, finer stage: the whole list, then each row, then each
        // cell. Without this one the row stage below would not be reached.
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: {
            // Cells are asked for only when CellColor is set, which is why the cell stage can call
            // it without a test of its own.
            if (!IsBand || !IsBand(row)) return CellColor ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
            // Across every column, whatever their widths: the first
            // column's text alone, which a narrow column would cut.
            RECT r{};
            ListView_GetItemRect(hwnd_, row, &r, LVIR_BOUNDS);
            FillRect(draw.nmcd.hdc, &r, UniqueBrush(CreateSolidBrush(clPanelBack)).get());
            r.left += 6;
            HGDIOBJ old = SelectObject(draw.nmcd.hdc, UiFont(11, fsBold));
            SetBkMode(draw.nmcd.hdc, TRANSPARENT);
            SetTextColor(draw.nmcd.hdc, clNavy);
            DrawCaption(draw.nmcd.hdc, ItemText(row, 0), r,
                        DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, PathText);
            SelectObject(draw.nmcd.hdc, old);
            // The row is finished, so the control must not draw its own texts over it. This also
            // leaves out its selection colours, so a band looks the same selected or not.
            return CDRF_SKIPDEFAULT;
        }
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            const COLORREF color = CellColor(row, draw.iSubItem);
            // The colour is written for every cell, plain ones too, because one set for a cell
            // carries over to the cells drawn after it in the row.
            draw.clrText = color == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : color;
            return CDRF_DODEFAULT;
        }
        default: return CDRF_DODEFAULT;
    }
}

}  // namespace tw
