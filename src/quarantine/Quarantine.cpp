#include "quarantine/Quarantine.h"

#include "base/Locale.h"
#include "ini/BigIniFile.h"
#include "refdb/Lookup.h"
#include "ui/Application.h"

namespace tw {

namespace {

const char kNoObjectsText[] = "There are currently no objects in quarantine.";

}  // namespace

void TQuarantine::Setup(TQuarantinePage& page) {
    page_ = &page;
    page.Quarantine->OnClick = [this] { QuarantineClick(); };
    page.btnRestore->OnClick = [this] { btnRestoreClick(); };
    page.btnEmpty->OnClick = [this] { btnEmptyClick(); };
}

int TQuarantine::Count() const { return page_->Quarantine->Count(); }

void TQuarantine::AddRow(Held held) {
    held_.push_back(std::move(held));
    const Held& h = held_.back();
    page_->Quarantine->AddRowSorted(h.entry.Name, {h.type, h.entry.Folder}, static_cast<LPARAM>(held_.size() - 1));
}

void TQuarantine::LoadQuarantine() {
    try {
        const SignatureLookup lookup(database_, PlatformFileProbe(), Application().Pump());
        const auto& keys = database_.FileTable.Keys;
        for (TQuarantineEntry& entry : store_.Entries()) {
            // A name that is not a plain file name never reaches a file.
            const int match = entry.Usable ? lookup.MatchFile(store_.FilePath(entry.Name), entry.Name, keys) : -1;
            AddRow({std::move(entry),
                    match >= 0 ? database_.FileTable.Values[static_cast<size_t>(match)] : "Unavailable"});
        }
    } catch (...) {
        // The list keeps what was added; start-up goes on.
    }
    const int n = Count();
    if (n > 0) page_->lblQuarantine->SetCaption("There are " + FormatCount(n) + " object(s) in quarantine.");
    page_->btnEmpty->SetEnabled(n > 0);
}

TQuarantineStore::PutResult TQuarantine::QuarantineFile(const std::string& name, const std::string& folder,
                                                        const std::string& description) {
    const TQuarantineStore::PutResult result = store_.Put(name, folder);
    if (result != TQuarantineStore::PutResult::Moved) return result;
    ++stats_.ObjectsQuarantined;
    AddRow({{name, folder, true}, description});
    return result;
}

void TQuarantine::ShowCountAfterRepair() {
    const int n = Count();
    page_->lblQuarantine->SetCaption("There are " + FormatCount(n) + " object(s) in quarantine.");
    page_->btnEmpty->SetEnabled(n > 0);
}

void TQuarantine::QuarantineClick() { page_->btnRestore->SetEnabled(page_->Quarantine->Selected() >= 0); }

void TQuarantine::btnRestoreClick() {
    TListView& list = *page_->Quarantine;
    const int row = list.Selected();
    if (row < 0) return;
    const TQuarantineEntry& entry = held_[static_cast<size_t>(list.ItemData(row))].entry;
    const TQuarantineStore::RestoreResult result = store_.Restore(entry);
    if (result == TQuarantineStore::RestoreResult::NotMoved) {
        Application().MessageBox(page_->Handle(), "Unable to restore file! The original path may no longer exist.",
                                 "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    list.DeleteRow(row);
    if (result == TQuarantineStore::RestoreResult::IndexFailed)
        Application().MessageBox(page_->Handle(), IniWriteWarningText(store_.IndexPath()), "Warning",
                                 MB_OK | MB_ICONWARNING);
    const int n = Count();
    if (n == 0) {
        stats_.ObjectsQuarantined = 0;
        StatisticsChanged();
        page_->lblQuarantine->SetCaption(kNoObjectsText);
    } else {
        page_->lblQuarantine->SetCaption("There are currently " + FormatCount(n) + " object(s) in quarantine.");
    }
}

void TQuarantine::btnEmptyClick() {
    if (Application().MessageBox(page_->Handle(), "Are you sure you want to empty the quarantine?", "Warning",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    TListView& list = *page_->Quarantine;
    std::vector<Held> rows;
    for (int r = 0; r < list.Count(); ++r) rows.push_back(held_[static_cast<size_t>(list.ItemData(r))]);
    std::vector<TQuarantineEntry> entries;
    for (const Held& h : rows) entries.push_back(h.entry);
    bool indexFailed = false;
    const std::vector<size_t> stay = store_.Empty(entries, indexFailed);

    // The rows of the files that could not be deleted stay, as their
    // records do: a file the user cannot see is a file lost.
    list.Clear();
    held_.clear();
    for (size_t i : stay) AddRow(std::move(rows[i]));

    const int n = Count();
    stats_.ObjectsQuarantined = n;
    StatisticsChanged();
    page_->btnEmpty->SetEnabled(n > 0);
    if (n == 0) {
        page_->lblQuarantine->SetCaption(kNoObjectsText);
    } else {
        page_->lblQuarantine->SetCaption("There are currently " + FormatCount(n) + " object(s) in quarantine.");
        Application().MessageBox(page_->Handle(),
                                 FormatCount(n) + " file(s) could not be deleted and stay in quarantine. "
                                                  "They may be in use by another program.",
                                 "Warning", MB_OK | MB_ICONWARNING);
    }
    if (indexFailed)
        Application().MessageBox(page_->Handle(), IniWriteWarningText(store_.IndexPath()), "Warning",
                                 MB_OK | MB_ICONWARNING);
}

}  // namespace tw
