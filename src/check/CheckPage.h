#pragma once
// The System check page (page 9): the entries the check listed, grouped,
// the selected one whole beneath them, and what the user can do with them.
// The page lays its controls out; the check's controller (check/CheckList.h)
// fills and answers them.

#include "ui/Page.h"

namespace tw {

class TCheckPage : public TPage {
public:
    void Build() override;
    TLabel* lblCheckState = nullptr;  // what the check is doing, or what it found
    TListView* CheckList = nullptr;   // Verdict | Entry | Where | Data | Starts | Maker
    TMemo* CheckDetails = nullptr;    // the selected entry, every part whole
    TButton* btnFix = nullptr;
    TButton* btnBaseline = nullptr;
    TButton* btnIgnore = nullptr;
    TButton* btnSaveLog = nullptr;
    TButton* btnBack = nullptr;  // to the Scan Computer page

    // The columns to the list's width as it is now, less its scroll bar
    // once the rows bring one: no sliver of a column behind a second bar.
    void FitColumns();

protected:
    // A larger window gives the details a third of the height it adds, and
    // the columns after the verdict the width, each by its share of it.
    void Resized(int width, int height) override;

private:
    int designHeight_ = 0;
};

}  // namespace tw
