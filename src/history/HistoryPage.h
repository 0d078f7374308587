#pragma once
// The History page (page 10), reached from the Status page: what the
// program did, newest first, read from the history file each time it is
// shown.

#include "history/History.h"
#include "ui/Page.h"

#include <vector>

namespace tw {

class THistoryPage : public TPage {
public:
    void Build() override;
    // The rows, newest first; what to say when there are none.
    void ShowEvents(const std::vector<THistoryEvent>& events);
    void HistoryListSelect();

    TLabel* lblHistory = nullptr;
    TListView* HistoryList = nullptr;  // When | What happened | Details
    TMemo* HistoryDetails = nullptr;   // the selected event whole
    TButton* btnBack = nullptr;        // to the Status page

private:
    std::vector<THistoryEvent> shown_;  // newest first, as the rows
};

}  // namespace tw
