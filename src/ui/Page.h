#pragma once
// A page of the main window's notebook: one class per page, each owning its
// controls. Build lays the controls out for the page's size at creation.

#include "ui/Container.h"

namespace tw {

class TPage : public TPanel {
public:
    virtual void Build() = 0;

protected:
    int PageWidth() const { return ClientRect().right; }
    int PageHeight() const { return ClientRect().bottom; }
    // A heading: bold navy text over a thin rule.
    TLabel& AddHeading(const std::string& caption, int x, int y, int w);
    // A link: blue, hand cursor, underlined while the mouse is on it.
    TLabel& AddLink(const std::string& caption, int x, int y, int w, UINT alignment = DT_LEFT,
                    unsigned anchors = akLeft | akTop);
    TLabel& AddText(const std::string& caption, int x, int y, int w, int h = 16,
                    COLORREF color = clBlack);
    void PaintBackground(HDC dc, const RECT& client) override;
    // A page that lays itself out anew when resized calls this first.
    void Resized(int width, int height) override;

private:
    std::vector<std::pair<int, int>> rules_;  // y and width of heading rules
};

}  // namespace tw
