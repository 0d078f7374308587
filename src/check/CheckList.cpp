/*
 * Runs the system check and shows its entries as a grouped list, with buttons that fix, ignore,
 * save a baseline or save a log. Setup has to come first, since everything else works on the page
 * it stores. The entries are kept sorted by group, and each row carries its entry's index or a
 * heading mark, which is how a selection leads back to entries. Window messages are handled while
 * a check runs, so a running flag turns away clicks that arrive in the middle. Every change to the
 * list ends in ShowEntries, which rebuilds the rows, the summary, the buttons and the details
 * together.
 */
#include "check/CheckList.h"

#include "base/Locale.h"
#include "check/CheckFix.h"
#include "engine/ScanReport.h"
#include "quarantine/QuarantineStore.h"
#include "ui/Application.h"

#include <algorithm>

namespace tw {

namespace {

// Row data of a group heading. It is negative so that it can never be an entry's index; the colour
// and selection code drop such rows with a test for below zero.
constexpr LPARAM kGroupRow = -1;

// For a root not in the list the pointer leads into the argument, so it is good only as long as
// that string lives. WhereText copies it at once.
const char* ShortRoot(const std::string& root) {
    if (root == "HKEY_LOCAL_MACHINE") return "HKLM";
    if (root == "HKEY_CURRENT_USER") return "HKCU";
    if (root == "HKEY_CLASSES_ROOT") return "HKCR";
    if (root == "HKEY_USERS") return "HKU";
    return root.c_str();
}

// The Where column: the key or the file; the entry's own name is the
// first column's.
std::string WhereText(const TCheckEntry& e) {
    switch (e.placeKind) {
        case TCheckPlaceKind::Value:
        case TCheckPlaceKind::Key: return std::string(ShortRoot(e.rootName)) + "\\" + e.keyPath;
        case TCheckPlaceKind::File: return e.file;
        // Gives the line number, for finding it in an editor, where CheckEntryPlace gives the
        // line's text.
        case TCheckPlaceKind::FileLine: return e.file + ", line " + std::to_string(e.line);
    }
    return {};
}

// The endings are the same as in CheckLogLine, so the page and the saved log describe a target
// alike; keep them in step.
std::string StartsText(const TCommandTarget& target) {
    switch (target.state) {
        case TTargetState::Empty: return "";
        case TTargetState::Found: return target.file;
        case TTargetState::Missing: return target.file + " (file missing)";
        case TTargetState::Unresolved: return target.file + " (not found)";
    }
    return {};
}

std::string EntriesText(size_t n) { return FormatCount(static_cast<long long>(n)) + (n == 1 ? " entry" : " entries"); }

}  // namespace

// The place is given in full, with the long root name and the value name that the Where column
// leaves out. Target, maker and fix always get an answer or a line of their own where the value is
// empty or None, except that a fixable entry says nothing of Fix.
std::vector<std::string> CheckEntryDetails(const TCheckEntry& e) {
    std::vector<std::string> lines;
    lines.push_back(std::string(CheckGroupName(e.group)) + ": " + e.name);
    lines.push_back("Place: " + CheckEntryPlace(e));
    lines.push_back("Data: " + e.data);
    lines.push_back("Starts: " + (e.target.state == TTargetState::Empty ? std::string("nothing") : StartsText(e.target)));
    if (!e.target.arguments.empty()) lines.push_back("Arguments: " + e.target.arguments);
    lines.push_back("Maker: " + (e.maker.empty() ? std::string("unknown") : e.maker));
    if (!e.pest.empty()) lines.push_back("Known pest: " + e.pest);
    if (e.verdict == TCheckVerdict::New) lines.push_back("New since the baseline.");
    if (e.verdict == TCheckVerdict::Changed) lines.push_back("Changed since the baseline.");
    if (e.fix == TCheckFix::None) lines.push_back("Listed only: Fix leaves it as it is.");
    if (!e.note.empty()) lines.push_back("Note: " + e.note);
    return lines;
}

TCheckList::TCheckList(const TRecognizer& recognizer, TExclusions& exclusions, TQuarantineStore& store,
                       TCheckBaseline& baseline, TCheckListHost& host)
    : recognizer_(recognizer), exclusions_(exclusions), store_(store), host_(host), baseline_(baseline) {}

// The handlers set here hold this object's address, and two hold the list's, so both must stay
// where they are for as long as the page can call them.
void TCheckList::Setup(HWND owner, TCheckPage& page) {
    owner_ = owner;
    page_ = &page;
    TListView& list = *page.CheckList;
    list.IsBand = [&list](int row) { return list.ItemData(row) == kGroupRow; };
    list.CellColor = [this, &list](int row, int column) -> COLORREF {
        const LPARAM data = list.ItemData(row);
        // Only the verdict column is coloured. The range test matters while rows and entries are
        // out of step: RunCheck empties the entries before it clears the list, and a row drawn in
        // between would otherwise read past the end.
        if (column != 0 || data < 0 || static_cast<size_t>(data) >= entries_.size()) return CLR_INVALID;
        switch (entries_[static_cast<size_t>(data)].verdict) {
            case TCheckVerdict::KnownPest: return clRed;
            case TCheckVerdict::New:
            case TCheckVerdict::Changed: return clWarning;
            case TCheckVerdict::None: break;
        }
        return CLR_INVALID;
    };
    list.OnSelect = [this] { CheckListSelect(); };
    page.btnFix->OnClick = [this] { btnFixClick(); };
    page.btnBaseline->OnClick = [this] { btnBaselineClick(); };
    page.btnIgnore->OnClick = [this] { btnIgnoreClick(); };
    page.btnSaveLog->OnClick = [this] { btnSaveLogClick(); };
    page.btnBack->OnClick = [this] { btnBackClick(); };
    // Nothing has been checked yet, so there is nothing to save as a baseline or a log either.
    SetButtons(false);
}

int TCheckList::Box(const std::string& text, UINT flags) const {
    return Application().MessageBox(owner_, text, "System check", flags);
}

// ---- running

void TCheckList::RunCheck() {
    if (running_) return;
    // Set before any work, because CheckYield lets clicks in during the check; without it a second
    // check could start inside the first.
    running_ = true;
    entries_.clear();
    page_->CheckList->Clear();
    page_->CheckDetails->SetLines({});
    SetButtons(false);
    page_->lblCheckState->SetCaption("Checking...");
    // Read again for each check, so entries are compared with the file as it is now. With no
    // baseline the check gets a null pointer.
    baseline_.Load();
    // Gathered apart from the shown entries, which stay empty until the check is complete.
    std::vector<TCheckEntry> found;
    try {
        TSystemCheck check(recognizer_, baseline_.Exists() ? &baseline_ : nullptr, *this, &exclusions_);
        found = check.Run();
    } catch (...) {
        // Left set, the flag would refuse every later check and button. The buttons remain
        // disabled, and the exception goes on to the caller.
        running_ = false;
        page_->lblCheckState->SetCaption("The check did not finish.");
        throw;
    }
    // Cleared before the entries are shown, since SetButtons enables nothing while a check is
    // running.
    running_ = false;
    ShowEntries(std::move(found));
}

void TCheckList::CheckYield() { Application().ProcessMessages(); }

void TCheckList::CheckGroupBegins(TCheckGroup group) {
    page_->lblCheckState->SetCaption(std::string("Checking ") + CheckGroupName(group) + "...");
}

// Takes the entries by value, so a caller may move the shown list itself in, as btnBaselineClick
// does.
void TCheckList::ShowEntries(std::vector<TCheckEntry> entries) {
    // Headings and the saved log both need the groups together; a stable sort also keeps the order
    // in which the check found entries within a group.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TCheckEntry& a, const TCheckEntry& b) { return a.group < b.group; });
    entries_ = std::move(entries);
    TListView& list = *page_->CheckList;
    list.BeginUpdate();
    list.Clear();
    int first = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TCheckEntry& e = entries_[i];
        // Headings take up rows, so a row number is not an entry's index. Groups Run, Run, Hosts
        // fill rows 0 to 4 with a heading, entry 0, entry 1, a heading and entry 2.
        if (i == 0 || entries_[i - 1].group != e.group) list.AddRow(CheckGroupName(e.group), {}, kGroupRow);
        const int row = list.AddRow(CheckVerdictText(e.verdict),
                                    {e.name, WhereText(e), e.data, StartsText(e.target), e.maker},
                                    static_cast<LPARAM>(i));
        // Remembers the first entry's row, so that the selection starts on an entry and not on the
        // heading above it.
        if (first < 0) first = row;
    }
    list.EndUpdate();
    page_->FitColumns();
    if (first >= 0) list.Select(first);
    ShowSummary();
    SetButtons(true);
    // Needed even when no row was selected: after the last entry is ignored, its details must go
    // too.
    ShowDetails();
}

void TCheckList::ShowSummary() {
    const size_t flagged = static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), IsFlagged));
    page_->lblCheckState->SetCaption(EntriesText(entries_.size()) + ", " + FormatCount(static_cast<long long>(flagged)) +
                                     " flagged" + (host_.DatabaseUsable() ? "" : std::string("; ") + kNoDatabaseNote));
}

// Fix and Ignore need a selected entry; the baseline and the log need only a finished check, so an
// empty result can be saved as well.
void TCheckList::SetButtons(bool enabled) {
    const bool any = enabled && !running_ && !entries_.empty();
    const bool selected = any && !SelectedEntries().empty();
    page_->btnFix->SetEnabled(selected);
    page_->btnIgnore->SetEnabled(selected);
    page_->btnBaseline->SetEnabled(enabled && !running_);
    page_->btnSaveLog->SetEnabled(enabled && !running_);
}

// ---- the selection

std::vector<size_t> TCheckList::SelectedEntries() const {
    // The result holds indexes into the entries, with headings left out. They are good only until
    // the list is next replaced, so handlers use them before calling ShowEntries or RunCheck.
    std::vector<size_t> selected;
    const TListView& list = *page_->CheckList;
    for (const int row : list.SelectedRows()) {
        const LPARAM data = list.ItemData(row);
        if (data >= 0 && static_cast<size_t>(data) < entries_.size()) selected.push_back(static_cast<size_t>(data));
    }
    return selected;
}

void TCheckList::CheckListSelect() {
    if (running_) return;
    SetButtons(true);
    ShowDetails();
}

void TCheckList::ShowDetails() {
    const std::vector<size_t> selected = SelectedEntries();
    // With several rows selected, the details are those of the first.
    page_->CheckDetails->SetLines(selected.empty() ? std::vector<std::string>{}
                                                   : CheckEntryDetails(entries_[selected.front()]));
}

// ---- the buttons

void TCheckList::btnFixClick() {
    const std::vector<size_t> selected = SelectedEntries();
    if (running_ || selected.empty()) return;
    // The results of FixCheckEntries line up with this list, not with the selection, which may
    // hold entries that are listed only.
    std::vector<TCheckEntry> fixable;
    for (const size_t i : selected)
        if (entries_[i].fix != TCheckFix::None) fixable.push_back(entries_[i]);
    if (fixable.empty()) {
        Box(selected.size() == 1 ? "This entry is listed only: Fix leaves it as it is."
                                 : "These entries are listed only: Fix leaves them as they are.",
            MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::string question = "Fix " + EntriesText(fixable.size()) + "? Each is held in quarantine first, and "
                           "Restore on the Quarantine page puts it back.";
    // With five selected and two of them listed only, the question asks about three and says that
    // two stay as they are.
    if (const size_t listedOnly = selected.size() - fixable.size())
        question += listedOnly == 1 ? " One selected entry is listed only and stays as it is."
                                    : " " + FormatCount(static_cast<long long>(listedOnly)) +
                                          " selected entries are listed only and stay as they are.";
    if (Box(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;

    const std::vector<TCheckFixResult> results = FixCheckEntries(store_, fixable);
    size_t fixed = 0;
    std::string notFixed;
    for (size_t i = 0; i < fixable.size(); ++i) {
        const TCheckFixResult result = i < results.size() ? results[i] : TCheckFixResult::NotFixed;
        if (result == TCheckFixResult::Fixed)
            ++fixed;
        else
            notFixed += "\r\n" + fixable[i].name + ": " + CheckFixResultText(result);
    }
    // Told even when nothing was fixed, because an entry whose removal was refused still leaves
    // its copy in the quarantine.
    host_.QuarantineChanged();
    Box("Fixed " + FormatCount(static_cast<long long>(fixed)) + " of " + EntriesText(fixable.size()) + "." + notFixed,
        MB_OK | (notFixed.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
    // What is there now, not what the list showed.
    RunCheck();
}

void TCheckList::btnBaselineClick() {
    if (running_) return;
    // Saves all shown entries, not just the selected ones. After a failure the old baseline still
    // stands in memory too, so the verdicts on the page remain right.
    if (!baseline_.Save(entries_)) {
        Box("The baseline could not be written to \"" + baseline_.Path() + "\".", MB_OK | MB_ICONWARNING);
        return;
    }
    // Nothing shown is new or changed any more; a known pest still is one.
    for (TCheckEntry& e : entries_)
        if (e.verdict == TCheckVerdict::New || e.verdict == TCheckVerdict::Changed) e.verdict = baseline_.Compare(e);
    // Rebuilds the rows, since verdict texts, colours and the flagged count have all changed.
    ShowEntries(std::move(entries_));
}

void TCheckList::btnIgnoreClick() {
    const std::vector<size_t> selected = SelectedEntries();
    if (running_ || selected.empty()) return;
    if (Box("Always ignore " + EntriesText(selected.size()) +
                "? They will not be listed again while they stay as they are now.",
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // One flag for each entry, by index. An entry that Add refuses keeps false and so stays in the
    // list.
    std::vector<bool> ignored(entries_.size(), false);
    for (const size_t i : selected) {
        ignored[i] = exclusions_.Add(AsFinding(entries_[i]));
    }
    if (!exclusions_.Save()) {
        // Not kept: the next check would list them again, so nothing is hidden now.
        exclusions_.Load();
        Box("The list of exclusions could not be written to \"" + exclusions_.Path() + "\".", MB_OK | MB_ICONWARNING);
        return;
    }
    // Entries are moved out here, so the old list must not be read again until ShowEntries has
    // replaced it.
    std::vector<TCheckEntry> kept;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!ignored[i]) kept.push_back(std::move(entries_[i]));
    // Worked out by count: three selected and two taken gives 2 < 3, and the user is told after
    // the list has been redrawn.
    const bool someNotKept = static_cast<size_t>(std::count(ignored.begin(), ignored.end(), true)) < selected.size();
    ShowEntries(std::move(kept));
    host_.ExclusionsChanged();
    if (someNotKept)
        Box("An entry whose place holds a line break cannot be kept in the list of exclusions; it stays listed.",
            MB_OK | MB_ICONWARNING);
}

// A baseline whose file gives no date is still reported as saved, so it is not mistaken for having
// none.
std::string TCheckList::BaselineText() const {
    if (!baseline_.Exists()) return "Baseline: none";
    const std::string when = FileDateText(baseline_.Path());
    return "Baseline: saved " + (when.empty() ? std::string("at an unknown time") : when);
}

void TCheckList::btnSaveLogClick() {
    if (running_) return;
    // The filter is pairs of a name and a pattern, each ended by a zero byte; the literal's own
    // terminator supplies the second zero that closes the list.
    const auto path = Application().dialogs().SaveFile(owner_, "Save the system check's log",
                                                       "Text files (*.txt)\0*.txt\0All files\0*.*\0",
                                                       "Tarnwick system check.txt", "txt");
    if (!path) return;
    TCheckLogHeading heading = host_.CheckLogHeading();
    // The host fills in the rest of the heading; the baseline's line is added here, where the
    // baseline is at hand.
    heading.baselineText = BaselineText();
    // A log that cannot be written says so; the list stays.
    try {
        // The entries are already in group order from ShowEntries, as RenderCheckLog needs.
        SaveScanReport(*path, RenderCheckLog(heading, entries_));
    } catch (const std::exception& e) {
        Box(e.what(), MB_OK | MB_ICONWARNING);
    }
}

}  // namespace tw
