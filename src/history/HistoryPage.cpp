/*
 * Lists recorded events newest first and shows the selected one whole beneath the list. Build
 * creates the controls and must run before ShowEvents, which fills them through pointers that are
 * null until then. ShowEvents keeps its own reversed copy of the events, and each row carries an
 * index into that copy, by which the selection handler finds the event.
 */
#include "history/HistoryPage.h"

#include "base/Locale.h"

namespace tw {

namespace {
constexpr int kDetailsHeight = 52;
}

void THistoryPage::Build() {
    const int w = PageWidth(), h = PageHeight();
    AddHeading("What the program did", 8, 6, 300);
    lblHistory = &AddText("", 16, 32, w - 32);
    lblHistory->Anchors = akLeft | akTop | akRight;
    // The list ends at 56 + (h - 104 - 52 - 6) = h - 106, ten above the details box at h - 96.
    HistoryList = &AddListView(8, 56, w - 16, h - 104 - kDetailsHeight - 6, akAll);
    HistoryList->PathText = true;
    HistoryList->SetColumns({{"When", 150}, {"What happened", 190}, {"Details", 129}});
    HistoryList->FitLastColumn();
    HistoryList->LastColumnTakesRoom = true;
    HistoryList->OnSelect = [this] { HistoryListSelect(); };
    // The details of a long event (a repair's counts and what stayed)
    // never fit a column: the selected one is shown here whole.
    HistoryDetails = &AddMemo(8, h - 44 - kDetailsHeight, w - 16, kDetailsHeight, akLeft | akRight | akBottom, true);
    HistoryDetails->PathText = true;
    btnBack = &AddButton("Back", w - 100, h - 38, 88, 26, akRight | akBottom);
}

void THistoryPage::ShowEvents(const std::vector<THistoryEvent>& events) {
    shown_.assign(events.rbegin(), events.rend());
    HistoryList->BeginUpdate();
    HistoryList->Clear();
    for (size_t i = 0; i < shown_.size(); ++i)
        HistoryList->AddRow(FormatDateTime(shown_[i].when), {shown_[i].what, shown_[i].detail},
                            static_cast<LPARAM>(i));
    HistoryList->EndUpdate();
    // The details may still show an event of the previous fill, so they are emptied with it.
    HistoryDetails->SetLines({});
    lblHistory->SetCaption(events.empty() ? std::string("Nothing has been recorded yet.")
                                          : FormatCount(static_cast<long long>(events.size())) +
                                                " event(s), newest first.");
}

void THistoryPage::HistoryListSelect() {
    const int row = HistoryList->Selected();
    // With no row selected there is no index to look up in shown_.
    if (row < 0) {
        HistoryDetails->SetLines({});
        return;
    }
    const THistoryEvent& e = shown_[static_cast<size_t>(HistoryList->ItemData(row))];
    HistoryDetails->SetLines({FormatDateTime(e.when) + ": " + e.what, e.detail});
}

}  // namespace tw
