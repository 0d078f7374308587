#pragma once
// The Quarantine page: the list of the files held, built from the index
// once at start-up and from then on kept in step with the folder and the
// index by every operation here (Repair's QuarantineFile, Restore, Delete,
// Empty).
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

// What the quarantine tells the main window: a restore or an empty changed
// the counts the Status page shows.
class TQuarantineHost : public TStatisticsHost {};

class TQuarantine {
public:
    // The tables are read-only and outlive this; so do the statistics.
    TQuarantine(const std::string& programDir, const ReferenceDatabase& database, TStatistics& stats,
                TQuarantineHost& host)
        : store_(programDir), database_(database), stats_(stats), host_(host) {}

    // owner: the main window, which the message boxes belong to (a box
    // owned by a child window may never come up).
    void Setup(TQuarantinePage& page, HWND owner);

    // Start-up: fills the list from the index. A failure ends it silently;
    // the rows added so far stay.
    void LoadQuarantine();

    // After Repair put them in the store: lists what is now held, with its
    // description.
    void ShowHeld(const std::vector<TQuarantineStore::TFilePut>& files, const std::vector<std::string>& fileDescriptions,
                  const std::vector<TQuarantineStore::TKeyPut>& keys, const std::vector<std::string>& keyDescriptions);
    // After something else held copies in the store (the system check's
    // Fix): the list built again from the index.
    void ReloadQuarantine();
    // After a repair: "There are N object(s) in quarantine." and Empty
    // Quarantine enabled exactly when there are rows.
    void ShowCountAfterRepair();

    void QuarantineClick();
    void btnRestoreClick();
    // Deletes the selected row's object for good, after asking.
    void btnDeleteClick();
    void btnEmptyClick();

    int Count() const;
    TQuarantineStore& Store() { return store_; }

private:
    struct Held {
        TQuarantineEntry entry;
        std::string type;  // the "Type" column
        std::string date, size;  // the "Date quarantined" and "Size" columns
    };
    // A row's picture of the entry: its date, and its size as the held file
    // is now (listed: the folder's lengths from one listing, for many rows).
    Held Describe(TQuarantineEntry entry, std::string type,
                  const TQuarantineStore::THeldFileSizes* listed = nullptr) const;
    void AddRow(Held held);
    // Adds a row for every entry of the index; settle: first as start-up
    // settles it (QuarantineStore::Settle), which only start-up may.
    void ListHeld(bool settle);
    void StatisticsChanged() { host_.StatisticsChanged(); }
    // An object went for good at the user's word (Delete) and its row is
    // gone: the history records it, and the count on the Status page
    // follows. The one place a deletion is told to the rest of the program.
    void ObjectDeleted(const TQuarantineEntry& entry);
    // The count line after Restore, Delete or Empty.
    void ShowCountLeft();
    // Restore, Delete and Empty Quarantine enabled exactly when they can act.
    void ShowButtons();
    TQuarantineStore store_;
    const ReferenceDatabase& database_;
    TStatistics& stats_;
    TQuarantineHost& host_;
    TQuarantinePage* page_ = nullptr;
    HWND owner_ = nullptr;
    std::vector<Held> held_;  // every row's entry; rows removed leave theirs
};

}  // namespace tw
