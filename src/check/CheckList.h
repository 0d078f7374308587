#pragma once
// The System check page's controller: runs the check (check/SystemCheck.h)
// inside the click that asks for it, shows its entries grouped, and does
// what the page's buttons say with them: fix through the quarantine, take
// them as the baseline, always ignore them, save the log.
//
// Who runs when: the check runs on the window's thread and lets messages
// through at its host's CheckYield. Whatever is pending runs there: the
// other pages' links, Back, a monitor tick. The page's buttons are off
// while it runs, and a check asked for meanwhile is refused, so no handler
// here reads the list while the check is filling it.

#include "check/Baseline.h"
#include "check/CheckEntry.h"
#include "check/CheckPage.h"
#include "check/SystemCheck.h"
#include "engine/Exclusions.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tw {

class TQuarantineStore;
class TRecognizer;

// What the check's page asks of the main window.
class TCheckListHost {
public:
    virtual ~TCheckListHost() = default;
    // Back: the Scan Computer page.
    virtual void ShowScanPage() = 0;
    // Fix held copies in the quarantine: its page lists them.
    virtual void QuarantineChanged() = 0;
    // Always ignore added exclusions: the Settings page lists them.
    virtual void ExclusionsChanged() = 0;
    // The saved log's date, program version and database line.
    virtual TCheckLogHeading CheckLogHeading() = 0;
    // Whether the database can recognise anything: without it nothing is
    // marked as a known pest, and the page says so.
    virtual bool DatabaseUsable() { return true; }
};

class TCheckList : private TCheckHost {
public:
    // The recognizer honours the exclusions, which Always ignore adds to;
    // the store is the quarantine's; the baseline is the one the autostart
    // guard compares with and adds to, so that neither writes over what
    // the other kept. All outlive this.
    TCheckList(const TRecognizer& recognizer, TExclusions& exclusions, TQuarantineStore& store,
               TCheckBaseline& baseline, TCheckListHost& host);

    // owner: the window the message boxes belong to.
    void Setup(HWND owner, TCheckPage& page);

    // Runs the whole check and shows what it listed; refused while one runs.
    void RunCheck();
    // Shows these entries as a check's result (the check itself, tests,
    // the screenshots): grouped in group order, the first one selected.
    void ShowEntries(std::vector<TCheckEntry> entries);

    void CheckListSelect();
    void btnFixClick();
    void btnBaselineClick();
    void btnIgnoreClick();
    void btnSaveLogClick();
    void btnBackClick() { host_.ShowScanPage(); }

    bool Running() const { return running_; }
    // What the list shows, in its order; a row's data is its place here.
    const std::vector<TCheckEntry>& Entries() const { return entries_; }
    const TCheckBaseline& Baseline() const { return baseline_; }

private:
    // TCheckHost
    void CheckYield() override;
    void CheckGroupBegins(TCheckGroup group) override;

    // The entries of the selected rows, in list order; the groups' rows
    // are no entries.
    std::vector<size_t> SelectedEntries() const;
    void ShowDetails();
    void SetButtons(bool enabled);
    void ShowSummary();
    std::string BaselineText() const;
    int Box(const std::string& text, UINT flags) const;

    const TRecognizer& recognizer_;
    TExclusions& exclusions_;
    TQuarantineStore& store_;
    TCheckListHost& host_;
    TCheckBaseline& baseline_;
    HWND owner_ = nullptr;
    TCheckPage* page_ = nullptr;
    std::vector<TCheckEntry> entries_;
    bool running_ = false;
};

// The selected entry's details, one part a line, each whole.
std::vector<std::string> CheckEntryDetails(const TCheckEntry& entry);

}  // namespace tw
