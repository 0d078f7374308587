#pragma once
// Windows that hold controls: a container paints its background and its
// graphic controls (double-buffered), routes the mouse to them, reflects
// the system controls' notifications, moves anchored controls when it is
// resized and shows hints. A page is a container; so is a form.

#include "ui/Controls.h"
#include "sys/Handle.h"
#include "ui/Window.h"

#include <memory>
#include <vector>

namespace tw {

class TContainer : public TWindow {
public:
    // Creates a control of type T at the given place; the container owns it.
    template <typename T>
    T& Add(int x, int y, int w, int h, unsigned anchors = akLeft | akTop) {
        auto control = std::make_unique<T>();
        T& ref = *control;
        Adopt(std::move(control), x, y, w, h, anchors);
        return ref;
    }

    TLabel& AddLabel(const std::string& caption, int x, int y, int w, int h, int pixels = 11,
                     unsigned style = fsNormal, COLORREF color = clBlack);
    TButton& AddButton(const std::string& caption, int x, int y, int w, int h,
                       unsigned anchors = akLeft | akTop);
    TCheckBox& AddCheckBox(const std::string& caption, int x, int y, int w, int h);
    TRadioButton& AddRadioButton(const std::string& caption, int x, int y, int w, int h,
                                 bool firstOfGroup);
    TComboBox& AddComboBox(int x, int y, int w, int h, bool pathText = false);
    TEdit& AddEdit(int x, int y, int w, int h);
    // wrapped: lines broken at the memo's width, in the pages' font, and
    // held as the program's text (TMemo::PathText); otherwise unwrapped in
    // the fixed-pitch font.
    TMemo& AddMemo(int x, int y, int w, int h, unsigned anchors, bool wrapped = false);
    // multiSelect: more than one row may be selected at once.
    // keepRows: the rows stay with the list object and the control asks
    // for what it draws, where the common controls can (a list that may
    // hold thousands of rows).
    TListView& AddListView(int x, int y, int w, int h, unsigned anchors, bool multiSelect = false,
                           bool keepRows = false);

    // From 0 to TProgressBar::kRange, at 0.
    TProgressBar& AddProgressBar(int x, int y, int w, int h, unsigned anchors);

    // Gives a graphic control its hint, shown when the mouse rests on it.
    void AddHint(TGraphicControl& control, const std::string& hint);

    COLORREF BackColor = clPageBack;
    void InvalidateRect(const RECT& r) const;

    const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void PaintBackground(HDC dc, const RECT& client);
    virtual void Resized(int /*width*/, int /*height*/) {}
    // The client size the anchors were measured against.
    void SetDesignSize(int w, int h) { designW_ = w; designH_ = h; }

private:
    void Adopt(std::unique_ptr<TControl> control, int x, int y, int w, int h, unsigned anchors);
    void Realign(int w, int h);
    HBRUSH BackBrush();  // made anew only when BackColor changes
    void Paint();
    TGraphicControl* ControlAt(POINT p) const;
    void SetHot(TGraphicControl* control);

    std::vector<std::unique_ptr<TControl>> controls_;
    TGraphicControl* hot_ = nullptr;
    TGraphicControl* captured_ = nullptr;
    UniqueBrush backBrush_;
    COLORREF backBrushColor_ = CLR_INVALID;
    int designW_ = 0, designH_ = 0;
    bool tracking_ = false;
};

// A child container: a page of the notebook, or a plain panel.
class TPanel : public TContainer {
public:
    void Create(HWND parent, int x, int y, int w, int h);
};

// A top-level window.
class TForm : public TContainer {
public:
    // Creates the window, hidden, centred on the screen with the given
    // outer size.
    void CreateForm(const std::string& caption, int width, int height, DWORD style,
                    DWORD exStyle = 0, HWND owner = nullptr);
    // Creates the window with the given client size instead.
    void CreateDialogForm(const std::string& caption, int clientW, int clientH, HWND owner);

    // Shows the form and runs a message loop until it is closed; the owner
    // is disabled meanwhile.
    void ShowModal();
    void Close() { PostMessageA(Handle(), WM_CLOSE, 0, 0); }
    // The size limits of the outer window; 0 means none.
    SIZE MinSize{0, 0}, MaxSize{0, 0};

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Closing a modal form ends its loop; closing any other destroys it.
    virtual void Closing() {}

private:
    bool modal_ = false;
    bool closeRequested_ = false;
};

// Pages without tabs, one shown at a time, all filling the notebook.
class TNotebook : public TPanel {
public:
    // Creates page P (a TPanel) filling the notebook, hidden.
    template <typename P = TPanel>
    P& AddPage(const std::string& name) {
        auto page = std::make_unique<P>();
        P& ref = *page;
        AdoptPage(std::move(page), name);
        return ref;
    }
    TPanel& Page(int index) { return *pages_[static_cast<size_t>(index)]; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    int PageIndex() const { return index_; }
    void SetPageIndex(int index);
    const std::string& PageName(int index) const { return names_[static_cast<size_t>(index)]; }
    Event OnPageChanged;

protected:
    void Resized(int width, int height) override;

private:
    void AdoptPage(std::unique_ptr<TPanel> page, const std::string& name);
    std::vector<std::unique_ptr<TPanel>> pages_;
    std::vector<std::string> names_;
    int index_ = -1;
};

}  // namespace tw
