#include "check/CheckPage.h"

#include <iterator>
#include <vector>

namespace tw {

namespace {

constexpr int kListTop = 32;
constexpr int kButtonsHeight = 44;  // the buttons' row and the gap above it
constexpr int kGap = 6;
// Four lines, which hold a long value in a few turns of the bar.
constexpr int kDetailsHeight = 66;
struct TColumn {
    const char* caption;
    int width;
};
constexpr TColumn kColumns[] = {{"Verdict", 74}, {"Entry", 92}, {"Where", 92}, {"Data", 92}, {"Starts", 64},
                                    {"Maker", 60}};

}  // namespace

void TCheckPage::Build() {
    const int w = PageWidth(), h = PageHeight();
    designHeight_ = h;
    AddHeading("System check", 8, 6, 120);
    lblCheckState = &AddText("", 132, 9, w - 140);
    lblCheckState->Anchors = akLeft | akTop | akRight;
    CheckList = &AddListView(8, kListTop, w - 16, h - kListTop - kButtonsHeight - kDetailsHeight - kGap, akAll, true);
    CheckList->PathText = true;
    std::vector<TListColumn> columns;
    for (const TColumn& c : kColumns) columns.push_back({c.caption, c.width});
    CheckList->SetColumns(columns);
    FitColumns();
    CheckDetails = &AddMemo(8, h - kButtonsHeight - kDetailsHeight, w - 16, kDetailsHeight,
                            akLeft | akRight | akBottom, true);
    btnFix = &AddButton("Fix selected", 8, h - 36, 88, 26, akLeft | akBottom);
    btnBaseline = &AddButton("Save as my baseline", 100, h - 36, 124, 26, akLeft | akBottom);
    btnIgnore = &AddButton("Always ignore", 228, h - 36, 92, 26, akLeft | akBottom);
    btnSaveLog = &AddButton("Save log...", 324, h - 36, 80, 26, akLeft | akBottom);
    btnBack = &AddButton("Back", w - 72, h - 36, 64, 26, akRight | akBottom);
}

void TCheckPage::Resized(int width, int height) {
    TPage::Resized(width, height);
    if (!CheckList || height < designHeight_) return;
    const int details = kDetailsHeight + (height - designHeight_) / 3;
    const int detailsTop = height - kButtonsHeight - details;
    CheckList->SetBounds(8, kListTop, width - 16, detailsTop - kGap - kListTop);
    CheckDetails->SetBounds(8, detailsTop, width - 16, details);
    FitColumns();
}

void TCheckPage::FitColumns() {
    RECT inside;
    GetClientRect(CheckList->Handle(), &inside);
    int design = 0;
    for (const TColumn& c : kColumns) design += c.width;
    // Gained or given up by each column after the verdict by its share;
    // the last takes what the shares leave, so the columns fill the list
    // exactly.
    const int extra = inside.right - design;
    const int shared = design - kColumns[0].width;
    const int last = static_cast<int>(std::size(kColumns)) - 1;
    int used = kColumns[0].width;
    for (int c = 1; c < last; ++c) {
        const int w = kColumns[c].width + extra * kColumns[c].width / shared;
        CheckList->SetColumnWidth(c, w);
        used += w;
    }
    CheckList->SetColumnWidth(last, inside.right - used);
}

}  // namespace tw
