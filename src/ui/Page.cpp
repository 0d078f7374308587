#include "ui/Page.h"

#include "sys/Handle.h"

namespace tw {

TLabel& TPage::AddHeading(const std::string& caption, int x, int y, int w) {
    TLabel& l = AddLabel(caption, x, y, w, 18, 13, fsBold, clNavy);
    l.Anchors = akLeft | akTop;
    rules_.push_back({y + 19, x});
    return l;
}

TLabel& TPage::AddLink(const std::string& caption, int x, int y, int w, UINT alignment,
                       unsigned anchors) {
    TLabel& l = Add<TLabel>(x, y, w, 16, anchors);
    l.SetCaption(caption);
    l.SetColor(clBlue);
    l.Alignment = alignment;
    l.HandCursor = true;
    l.OnMouseEnter = [&l] { l.SetUnderline(true); };
    l.OnMouseLeave = [&l] { l.SetUnderline(false); };
    return l;
}

TLabel& TPage::AddText(const std::string& caption, int x, int y, int w, int h, COLORREF color) {
    return AddLabel(caption, x, y, w, h, 11, fsNormal, color);
}

void TPage::Resized(int width, int) {
    // A rule stops short of the right edge. Grown, the window repaints only
    // what it newly shows, and the strip where the rule used to end would
    // stay a gap in it.
    for (const auto& [y, x] : rules_) {
        const RECT rule{x, y, width, y + 1};
        ::InvalidateRect(Handle(), &rule, FALSE);
    }
}

void TPage::PaintBackground(HDC dc, const RECT& client) {
    TContainer::PaintBackground(dc, client);
    const UniquePen pen(CreatePen(PS_SOLID, 1, RGB(196, 208, 226)));
    HGDIOBJ old = SelectObject(dc, pen.get());
    for (const auto& [y, x] : rules_) {
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, client.right - 8, y);
    }
    SelectObject(dc, old);
}

}  // namespace tw
