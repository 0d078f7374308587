#pragma once
// The controls the pages use. Graphic controls (labels, links, picture
// buttons, images) have no window of their own: their container paints
// them over its background and feeds them the mouse, so they sit
// transparently on the gradients. Windowed controls wrap the system's
// BUTTON, EDIT, COMBOBOX and list view; their container reflects
// WM_COMMAND and WM_NOTIFY to them, and they raise onClick-style events.

#include "ui/Fonts.h"
#include "sys/Handle.h"

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace tw {

class TContainer;

enum Anchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
constexpr unsigned akAll = akLeft | akTop | akRight | akBottom;

using Event = std::function<void()>;

// What graphic and windowed controls share: a place in the container and
// the rule that moves it when the container is resized.
class TControl {
public:
    virtual ~TControl() = default;
    const RECT& Bounds() const { return bounds_; }
    int Left() const { return bounds_.left; }
    int Top() const { return bounds_.top; }
    int Width() const { return bounds_.right - bounds_.left; }
    int Height() const { return bounds_.bottom - bounds_.top; }
    virtual void SetBounds(int x, int y, int w, int h);
    unsigned Anchors = akLeft | akTop;
    std::string Name;  // the design's name, for tests and screenshots

protected:
    friend class TContainer;
    TContainer* parent_ = nullptr;
    RECT bounds_{};
    RECT margins_{};  // distances to the container's edges when anchored
};

class TGraphicControl : public TControl {
public:
    void SetBounds(int x, int y, int w, int h) override;
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    void Invalidate() const;

    std::string Hint;
    bool HandCursor = false;
    Event OnClick, OnMouseEnter, OnMouseLeave;

    virtual void Paint(HDC dc) = 0;
    // Mouse, as the container reports it.
    virtual void MouseEnter() { if (OnMouseEnter) OnMouseEnter(); }
    virtual void MouseLeave() { if (OnMouseLeave) OnMouseLeave(); }
    virtual void MouseDown() {}
    virtual void MouseUp() {}
    virtual void MouseCaptureMoved(bool /*inside*/) {}
    virtual void Click() { if (OnClick) OnClick(); }

protected:
    bool visible_ = true;
    bool enabled_ = true;
};

class TLabel : public TGraphicControl {
public:
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& text);
    COLORREF Color() const { return color_; }
    void SetColor(COLORREF c);
    bool Underline() const { return (style_ & fsUnderline) != 0; }
    void SetUnderline(bool u);
    void SetFont(int pixels, unsigned style);
    bool Bold() const { return (style_ & fsBold) != 0; }
    UINT Alignment = DT_LEFT;  // DT_LEFT, DT_CENTER or DT_RIGHT
    bool WordWrap = false;
    // A long path shown whole at both ends, "..." in the middle.
    bool PathEllipsis = false;
    // A heading drawn on a filled bar.
    COLORREF BarColor = CLR_INVALID;
    // The caption is a path of the program's (UTF-8 on the NT family) and
    // is drawn in wide characters there, so a name outside the code page
    // shows as it is. Other captions stay text in the code page.
    bool PathText = false;

    void Paint(HDC dc) override;

private:
    std::string caption_;
    COLORREF color_ = clBlack;
    int pixels_ = 11;
    unsigned style_ = fsNormal;
};

// A picture button: normal, hover, pressed (down and over it) and held
// (down, the mouse moved off) pictures, 32-bit with alpha.
class TPictureButton : public TGraphicControl {
public:
    enum State { Normal, Hover, Pressed, Held };
    void SetPictures(HBITMAP normal, HBITMAP hover, HBITMAP pressed, HBITMAP held);

    void Paint(HDC dc) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown() override;
    void MouseUp() override;
    void MouseCaptureMoved(bool inside) override;

private:
    void SetState(State s);
    HBITMAP pictures_[4] = {};
    State state_ = Normal;
    bool down_ = false;
};

// An icon, which the image keeps and destroys, or a 32-bit picture with
// alpha, kept by whoever owns the picture, drawn at its own size.
class TImage : public TGraphicControl {
public:
    void SetIcon(UniqueIcon icon) { icon_ = std::move(icon); Invalidate(); }
    void SetBitmap(HBITMAP bitmap) { bitmap_ = bitmap; Invalidate(); }
    void Paint(HDC dc) override;

private:
    UniqueIcon icon_;
    HBITMAP bitmap_ = nullptr;
};

// ---- windowed controls

class TWinControl : public TControl {
public:
    ~TWinControl() override;
    HWND Handle() const { return hwnd_; }
    void SetBounds(int x, int y, int w, int h) override;
    std::string Caption() const;
    void SetCaption(const std::string& text);
    bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
    void SetEnabled(bool e) { EnableWindow(hwnd_, e); }
    bool Visible() const { return IsWindowVisible(hwnd_) != FALSE; }
    void SetVisible(bool v) { ShowWindow(hwnd_, v ? SW_SHOW : SW_HIDE); }
    void SetFocus() { ::SetFocus(hwnd_); }
    void SetFont(HFONT font) { SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

    // Reflected from the container.
    virtual void Command(WORD /*code*/) {}
    virtual LRESULT Notify(NMHDR* /*header*/) { return 0; }
    // The control's notifications come in their wide forms (asked by the
    // control of its parent).
    virtual bool WideNotifications() const { return false; }

protected:
    // wide: a window of the Unicode kind on the NT family, whose items may
    // be paths in any script (an ANSI window would turn them to question
    // marks on their way in).
    void Create(TContainer& parent, const char* className, const std::string& caption, DWORD style,
                DWORD exStyle, int x, int y, int w, int h, bool wide = false);
    HWND hwnd_ = nullptr;
};

class TButton : public TWinControl {
public:
    Event OnClick;
    void Click() { if (OnClick) OnClick(); }
    void Command(WORD code) override { if (code == BN_CLICKED) Click(); }
    friend class TContainer;
};

// Setting Checked from code raises OnClick when the state changes, as a
// click would: the option reactions run when stored states are applied.
class TCheckBox : public TWinControl {
public:
    Event OnClick;
    bool Checked() const;
    void SetChecked(bool checked);
    void Command(WORD code) override { if (code == BN_CLICKED && OnClick) OnClick(); }
    friend class TContainer;
};

class TRadioButton : public TCheckBox {
    friend class TContainer;
};

class TComboBox : public TWinControl {
public:
    Event OnChange;  // the user picked an entry
    // The entries are paths of the program's (UTF-8 on the NT family); set
    // when the box is made (TContainer::AddComboBox).
    bool PathText = false;
    void AddItem(const std::string& text);
    int ItemIndex() const;
    void SetItemIndex(int index);  // raises nothing
    std::string ItemText(int index) const;
    int ItemCount() const;
    void Clear();
    // The open list's width, when its entries are longer than the box.
    void SetDroppedWidth(int width) { SendMessageA(hwnd_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0); }
    void Command(WORD code) override { if (code == CBN_SELCHANGE && OnChange) OnChange(); }
    friend class TContainer;
};

class TEdit : public TWinControl {
public:
    Event OnChange;  // typed or set from code
    void Command(WORD code) override { if (code == EN_CHANGE && OnChange) OnChange(); }
    friend class TContainer;
};

// Read-only text of lines: unwrapped in the fixed-pitch font, or wrapped
// in the pages' font (TContainer::AddMemo).
class TMemo : public TWinControl {
public:
    // The lines are the program's text (UTF-8 on the NT family) and go to
    // the control in wide characters there; set when the memo is made.
    bool PathText = false;
    void SetLines(const std::vector<std::string>& lines);
    std::vector<std::string> Lines() const;
    friend class TContainer;
};

// The common controls' progress bar, 0 to Range. The range and position
// go by PBM_SETRANGE and PBM_SETPOS, which the oldest common controls
// know; the position is kept here too, since those cannot be asked it.
class TProgressBar : public TWinControl {
public:
    static constexpr int kRange = 1000;
    int Position() const { return position_; }
    void SetPosition(int position);
    friend class TContainer;

private:
    int position_ = 0;
};

struct TListColumn {
    std::string caption;
    int width;
};

// Report-style list view: whole-row selection, read-only.
class TListView : public TWinControl {
public:
    // Common controls 4.71 on can leave the rows to their owner and ask
    // for only the texts they draw (a list of ten thousand fills at once);
    // older ones hold real rows. Either way the list reads the same.
    static bool CanKeepRows();
    // The rows are kept here, not in the control (see AddListView).
    bool KeepsRows() const { return keepsRows_; }
    // The kept rows' texts are asked for as the list draws, and a path
    // outside the code page reaches it whole only in the wide form.
    bool WideNotifications() const override;
    Event OnClick, OnSelect;
    // Rows hold paths of the program's (UTF-8 on the NT family) and go to
    // the control in wide characters there; set before the first row.
    bool PathText = false;
    void SetColumns(const std::vector<TListColumn>& columns);
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // At the window's design size some lists are a few pixels narrower than
    // their columns; the last column gives them up rather than bring a
    // scroll bar for a sliver.
    void FitLastColumn();
    std::string ColumnCaption(int column) const;
    int Count() const;
    // data is the row's own number for its owner (for example an index
    // into the owner's results), so the owner never reads state back out
    // of a caption.
    int AddRow(const std::string& caption, const std::vector<std::string>& subItems, LPARAM data = 0);
    // Inserts the row where the captions stay in the system's locale-aware,
    // case-sensitive order: the list is sorted by name after every insert.
    int AddRowSorted(const std::string& caption, const std::vector<std::string>& subItems,
                     LPARAM data = 0);
    LPARAM ItemData(int row) const;
    void SetItemData(int row, LPARAM data);
    void BeginUpdate() { SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0); }
    void EndUpdate();
    std::string ItemText(int row, int column) const;
    void SetItemText(int row, int column, const std::string& text);
    void DeleteRow(int row);
    void Clear();
    int Selected() const;  // -1 when none
    std::vector<int> SelectedRows() const;  // in row order
    void Select(int row);
    // Asked as each row is drawn. A band is a heading across the whole
    // row: its first column's text, bold, on a tinted bar. Any other row's
    // cells may have a text colour of their own (CLR_INVALID: the list's).
    std::function<bool(int row)> IsBand;
    std::function<COLORREF(int row, int column)> CellColor;
    // When the list grows wider than it was made, the last column takes
    // the room; it never gets narrower than it was made. Columns the user
    // widened keep their widths.
    bool LastColumnTakesRoom = false;
    void SetBounds(int x, int y, int w, int h) override;
    // The tooltip of a row: each column's caption and the row's whole text
    // in it, one line each, for what a narrow column cuts.
    std::string RowTip(int row) const;
    LRESULT Notify(NMHDR* header) override;
    friend class TContainer;

private:
    LRESULT CustomDraw(NMLVCUSTOMDRAW& draw);
    void GiveRoomToLastColumn();
    int InsertKeptRow(int at, const std::string& caption, const std::vector<std::string>& subItems, LPARAM data);
    void GiveText(const std::string& text, bool wide, void* room, int roomSize) const;
    // A row the user's typing names, or -1.
    int FindKeptRow(const NMLVFINDITEMW& find, bool wide) const;
    int lastColumnMade_ = -1;  // the last column's width as the columns were made
    struct TKeptRow {
        std::vector<std::string> texts;  // by column
        LPARAM data;
    };
    bool keepsRows_ = false;
    std::vector<TKeptRow> rows_;
};

}  // namespace tw
