#pragma once
// The Quarantine page: the list of the files held, built from the index
// once at start-up and from then on kept in step with the folder and the
// index by every operation here (Repair's QuarantineFile, Restore, Empty).
// The list's rows are pictures of held_; a row's data is its entry's
// place there, so nothing is read back out of a caption.

#include "quarantine/QuarantinePage.h"
#include "quarantine/QuarantineStore.h"
#include "refdb/ReferenceDatabase.h"
#include "settings/Statistics.h"

#include <functional>
#include <string>
#include <vector>

namespace tw {

class TQuarantine {
public:
    // The tables are read-only and outlive this; so do the statistics,
    // which the main window shows whenever OnStatisticsChanged is told.
    TQuarantine(const std::string& programDir, const ReferenceDatabase& database, TStatistics& stats)
        : store_(programDir), database_(database), stats_(stats) {}

    void Setup(TQuarantinePage& page);

    // Start-up: fills the list from the index. A failure ends it silently;
    // the rows added so far stay.
    void LoadQuarantine();

    // Repair's step for one file row: moves folder\name into quarantine and
    // lists it with the report's description. A folder that cannot be made
    // throws Failure.
    TQuarantineStore::PutResult QuarantineFile(const std::string& name, const std::string& folder,
                                               const std::string& description);
    // After a repair: "There are N object(s) in quarantine." and Empty
    // Quarantine enabled exactly when there are rows.
    void ShowCountAfterRepair();

    void QuarantineClick();
    void btnRestoreClick();
    void btnEmptyClick();

    int Count() const;
    TQuarantineStore& Store() { return store_; }
    std::function<void()> OnStatisticsChanged;

private:
    struct Held {
        TQuarantineEntry entry;
        std::string type;  // the "Type" column
    };
    void AddRow(Held held);
    void StatisticsChanged() {
        if (OnStatisticsChanged) OnStatisticsChanged();
    }
    TQuarantineStore store_;
    const ReferenceDatabase& database_;
    TStatistics& stats_;
    TQuarantinePage* page_ = nullptr;
    std::vector<Held> held_;  // every row's entry; rows removed leave theirs
};

}  // namespace tw
