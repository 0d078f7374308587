#include "quarantine/QuarantinePage.h"

namespace tw {

void TQuarantinePage::Build() {
    const int w = PageWidth(), h = PageHeight();
    AddHeading("Items in quarantine", 8, 6, 300);
    lblQuarantine = &AddText("There are currently no objects in quarantine", 16, 32, w - 32);
    Quarantine = &AddListView(8, 56, w - 16, h - 126, akAll, false, /*keepRows=*/true);
    Quarantine->PathText = true;
    Quarantine->SetColumns(
        {{"Name", 150}, {"Type", 150}, {"Original location", 169}, {"Date quarantined", 150}, {"Size", 90}});
    Quarantine->FitLastColumn();
    Quarantine->LastColumnTakesRoom = true;
    // At the window's first size the date and the size lie past the first
    // three columns; the selected row's are said here, so two rows of one
    // name are told apart without scrolling.
    lblSelected = &AddText("", 16, h - 64, w - 32);
    lblSelected->Anchors = akLeft | akRight | akBottom;
    btnDelete = &AddButton("Delete", w - 340, h - 38, 96, 26, akRight | akBottom);
    btnRestore = &AddButton("Restore", w - 236, h - 38, 96, 26, akRight | akBottom);
    btnEmpty = &AddButton("Empty Quarantine", w - 132, h - 38, 120, 26, akRight | akBottom);
    btnRestore->SetEnabled(false);
    btnDelete->SetEnabled(false);
    btnEmpty->SetEnabled(false);
}

}  // namespace tw
