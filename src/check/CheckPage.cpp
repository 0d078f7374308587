#include "check/CheckPage.h"

namespace tw {

void TCheckPage::Build() {
    const int w = PageWidth(), h = PageHeight();
    AddHeading("System check", 8, 6, 120);
    lblCheckState = &AddText("", 132, 9, w - 140);
    lblCheckState->Anchors = akLeft | akTop | akRight;
    // The list takes what the page gains in height; the details keep room
    // for four lines, which hold a long value in a few turns of the bar.
    constexpr int kDetailsHeight = 66;
    CheckList = &AddListView(8, 32, w - 16, h - 32 - 44 - kDetailsHeight - 6, akAll, true);
    CheckList->PathText = true;
    CheckList->SetColumns({{"Verdict", 74}, {"Entry", 92}, {"Where", 92}, {"Data", 92}, {"Starts", 64},
                           {"Maker", 60}});
    CheckList->FitLastColumn();
    CheckDetails = &AddMemo(8, h - 44 - kDetailsHeight, w - 16, kDetailsHeight, akLeft | akRight | akBottom, true);
    btnFix = &AddButton("Fix selected", 8, h - 36, 88, 26, akLeft | akBottom);
    btnBaseline = &AddButton("Save as my baseline", 100, h - 36, 124, 26, akLeft | akBottom);
    btnIgnore = &AddButton("Always ignore", 228, h - 36, 92, 26, akLeft | akBottom);
    btnSaveLog = &AddButton("Save log...", 324, h - 36, 80, 26, akLeft | akBottom);
    btnBack = &AddButton("Back", w - 72, h - 36, 64, 26, akRight | akBottom);
}

}  // namespace tw
