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

#include <windows.h>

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

    // owner: the main window, which the message boxes belong to (a box
    // owned by a child window may never come up).
    void Setup(TQuarantinePage& page, HWND owner);

    // Start-up: fills the list from the index. A failure ends it silently;
    // the rows added so far stay.
    void LoadQuarantine();

    // Repair's step for the files: holds each (or, when hold is false,
    // deletes it) while it is the file the scan found, lists what is held
    // with its description and counts it. A quarantine folder that cannot
    // be made throws Failure.
    void QuarantineFiles(std::vector<TQuarantineStore::TFilePut>& puts, const std::vector<std::string>& descriptions,
                         bool hold);
    // The same for registry keys: each saved whole, then deleted.
    void QuarantineKeys(std::vector<TQuarantineStore::TKeyPut>& puts, const std::vector<std::string>& descriptions);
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
    HWND owner_ = nullptr;
    std::vector<Held> held_;  // every row's entry; rows removed leave theirs
};

}  // namespace tw
