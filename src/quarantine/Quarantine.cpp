#include "quarantine/Quarantine.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "base/FileIo.h"
#include "base/Locale.h"
#include "engine/ScanEngine.h"
#include "history/History.h"
#include "ini/BigIniFile.h"
#include "refdb/Lookup.h"
#include "settings/Statistics.h"
#include "ui/Application.h"
#include "sys/TextForms.h"
#include "win/PathForms.h"
#include "win/Thread.h"

namespace tw {

namespace {

const char kNoObjectsText[] = "There are currently no objects in quarantine.";

// The "Type" column of what the system check put in (a value, a file's
// copy): the kind of thing held, the place itself being in the next column.
const char* CheckKindText(TQuarantineEntry::Kind kind) {
    return kind == TQuarantineEntry::Kind::Value ? "Registry value" : "Copy of the whole file";
}

// Where a restore would put the entry back, in full, for a message.
std::string PlaceOf(const TQuarantineEntry& entry) {
    switch (entry.kind) {
        case TQuarantineEntry::Kind::Key: return entry.KeyPath;
        case TQuarantineEntry::Kind::Value: return entry.KeyPath + "\\" + entry.ValueName;
        case TQuarantineEntry::Kind::File:
        case TQuarantineEntry::Kind::Copy: break;
    }
    return entry.Folder + "\\" + entry.Original;
}

std::string SizeText(const THeldSize& size) {
    switch (size.unit) {
        case THeldSize::Unit::Unknown: break;
        case THeldSize::Unit::Bytes: return size.amount == 1 ? "1 byte" : FormatCount(size.amount) + " bytes";
        case THeldSize::Unit::Values: return size.amount == 1 ? "1 value" : FormatCount(size.amount) + " values";
    }
    return {};
}

std::vector<std::string> SubItems(const std::string& type, const TQuarantineEntry& entry, const std::string& date,
                                  const std::string& size) {
    return {type, entry.Folder, date, size};
}

}  // namespace

void TQuarantine::Setup(TQuarantinePage& page, HWND owner) {
    page_ = &page;
    owner_ = owner;
    page.Quarantine->OnClick = [this] { QuarantineClick(); };
    // The keyboard moves the selection too, and Restore follows it.
    page.Quarantine->OnSelect = [this] { QuarantineClick(); };
    page.btnRestore->OnClick = [this] { btnRestoreClick(); };
    page.btnDelete->OnClick = [this] { btnDeleteClick(); };
    page.btnEmpty->OnClick = [this] { btnEmptyClick(); };
}

int TQuarantine::Count() const { return page_->Quarantine->Count(); }

TQuarantine::Held TQuarantine::Describe(TQuarantineEntry entry, std::string type,
                                        const TQuarantineStore::THeldFileSizes* listed) const {
    // An object held before the index recorded dates shows none. The held
    // file's own time is no stand-in: a file moved in keeps the times it
    // had where it was, so it would tell when the file was written, not
    // when it was put here.
    std::string date = entry.HeldAt ? FormatDateTime(*entry.HeldAt) : std::string();
    std::string size = SizeText(store_.SizeOf(entry, listed));
    return {std::move(entry), std::move(type), std::move(date), std::move(size)};
}

void TQuarantine::AddRow(Held held) {
    held_.push_back(std::move(held));
    const Held& h = held_.back();
    page_->Quarantine->AddRowSorted(h.entry.Original, SubItems(h.type, h.entry, h.date, h.size),
                                    static_cast<LPARAM>(held_.size() - 1));
}

void TQuarantine::LoadQuarantine() { ListHeld(true); }

namespace {

// The held files whose names the database knows, read for their checksums
// on two workers while this thread makes and sorts the rows: the reads are
// most of a start's time with thousands of them. A worker reads the files
// and the read-only tables and nothing else; it touches no window and
// sends nothing. The jobs are shared with the workers until they end, each
// worker taking a part of its own, and this thread reads the results only
// once both have ended. A part no thread could be made for is read on
// this thread, letting messages through as it goes.
class TContentReads {
public:
    struct Job {
        size_t entry;  // its place in the caller's entries
        std::string path;
        SignatureLookup::TNameMatch name;
        int match = -1;  // in FileTable
    };
    explicit TContentReads(const ReferenceDatabase& database) : database_(database) {}
    // A worker never outlives what it reads.
    ~TContentReads() {
        for (const TWorker& worker : workers_) worker.WaitForEnd(INFINITE);
    }
    TContentReads(const TContentReads&) = delete;
    TContentReads& operator=(const TContentReads&) = delete;

    void Add(size_t entry, std::string path, SignatureLookup::TNameMatch name) {
        jobs_->push_back({entry, std::move(path), name});
    }
    void Start() {
        const std::shared_ptr<std::vector<Job>> jobs = jobs_;
        const ReferenceDatabase& database = database_;
        const size_t half = jobs->size() / 2;
        const std::pair<size_t, size_t> parts[kWorkers] = {{0, half}, {half, jobs->size()}};
        for (int w = 0; w < kWorkers; ++w) {
            const auto [from, to] = parts[w];
            if (from == to) continue;
            if (!workers_[w].Start([jobs, &database, from = from, to = to] { Read(database, *jobs, from, to); }))
                Read(database_, *jobs_, from, to, Application().Pump());
        }
    }
    // The jobs done, letting the window's messages through meanwhile as
    // the reads on this thread did.
    const std::vector<Job>& Finish() {
        for (const TWorker& worker : workers_)
            while (!worker.WaitForEnd(10)) Application().ProcessMessages();
        return *jobs_;
    }

private:
    static constexpr int kWorkers = 2;
    static void Read(const ReferenceDatabase& database, std::vector<Job>& jobs, size_t from, size_t to,
                     const MessagePump& pump = {}) {
        const SignatureLookup lookup(database, PlatformFileProbe());
        for (size_t i = from; i < to; ++i) {
            jobs[i].match = lookup.CheckContent(jobs[i].path, jobs[i].name).index;
            if (pump) pump();
        }
    }
    const ReferenceDatabase& database_;
    std::shared_ptr<std::vector<Job>> jobs_ = std::make_shared<std::vector<Job>>();
    TWorker workers_[kWorkers];
};

}  // namespace

void TQuarantine::ListHeld(bool settle) {
    std::vector<Held> rows;
    TContentReads reads(database_);
    try {
        std::vector<TQuarantineEntry> entries;
        std::optional<TQuarantineStore::THeldFileSizes> sizes;
        {
            // A command-line repair beside the window takes its turn.
            const TFolderLock lock(store_.ProgramDir());
            entries = settle ? store_.Settle(&sizes) : store_.Entries();
        }
        // The files to read go first, so the reads run while the rows
        // are made and sorted.
        const SignatureLookup lookup(database_, PlatformFileProbe(), Application().Pump(),
                                     SignatureLookup::Search::Bisected);
        for (size_t i = 0; i < entries.size(); ++i) {
            const TQuarantineEntry& entry = entries[i];
            // A name that is not a plain file name never reaches a file.
            if (entry.kind != TQuarantineEntry::Kind::File || !entry.Usable) continue;
            if (const auto name = DatabaseFormOfName(entry.Original))
                if (const auto known = lookup.MatchName(*name, database_.FileTable.Keys))
                    reads.Add(i, store_.FilePath(entry.Name), known);
        }
        reads.Start();
        if (!sizes) sizes = store_.HeldFileSizes();
        rows.reserve(entries.size());
        for (TQuarantineEntry& entry : entries) {
            if (entry.kind == TQuarantineEntry::Kind::Value || entry.kind == TQuarantineEntry::Kind::Copy) {
                const char* type = CheckKindText(entry.kind);
                rows.push_back(Describe(std::move(entry), type, &*sizes));
                continue;
            }
            int match = -1;
            if (entry.kind == TQuarantineEntry::Kind::Key)
                if (const auto name = DatabaseFormOfName(entry.Original))
                    match = lookup.FindSignature(*name, database_.RegistryTable.Keys);
            // Shown as the program's paths are, as Repair's rows are.
            rows.push_back(Describe(
                std::move(entry),
                match >= 0 ? PathOfAnsi(database_.RegistryTable.Values[static_cast<size_t>(match)]) : "Unavailable",
                &*sizes));
        }
    } catch (...) {
        // The list keeps what was read; start-up goes on.
    }
    // Sorted once and appended with the list not drawing: inserting each
    // row in its place cost seconds for ten thousand held objects. The
    // order is the one AddRowSorted keeps. The rows go in while the
    // workers read; those the database knows by content are told after.
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (const Held& h : rows) names.push_back(h.entry.Original);
    const std::vector<size_t> order = PathTextOrder(names);
    TListView& list = *page_->Quarantine;
    list.BeginUpdate();
    const size_t firstHeld = held_.size();
    const int firstRow = list.Count();
    std::vector<size_t> placeOf(rows.size());
    held_.reserve(held_.size() + rows.size());
    for (size_t at : order) {
        placeOf[at] = held_.size() - firstHeld;
        held_.push_back(std::move(rows[at]));
        const Held& added = held_.back();
        list.AddRow(added.entry.Original, SubItems(added.type, added.entry, added.date, added.size),
                    static_cast<LPARAM>(held_.size() - 1));
    }
    // A file whose content the database knows shows what it is. Rows an
    // early end left unmade are not shown.
    for (const TContentReads::Job& job : reads.Finish()) {
        if (job.match < 0 || job.entry >= rows.size()) continue;
        const size_t place = placeOf[job.entry];
        Held& held = held_[firstHeld + place];
        held.type = PathOfAnsi(database_.FileTable.Values[static_cast<size_t>(job.match)]);
        list.SetItemText(firstRow + static_cast<int>(place), 1, held.type);
    }
    list.EndUpdate();
    const int n = Count();
    if (n > 0) page_->lblQuarantine->SetCaption("There are " + FormatCount(n) + " object(s) in quarantine.");
    page_->btnEmpty->SetEnabled(n > 0);
}

void TQuarantine::ReloadQuarantine() {
    page_->Quarantine->Clear();
    held_.clear();
    page_->lblQuarantine->SetCaption(kNoObjectsText);
    ListHeld(false);
    page_->btnRestore->SetEnabled(false);
}

void TQuarantine::ShowHeld(const std::vector<TQuarantineStore::TFilePut>& files,
                           const std::vector<std::string>& fileDescriptions,
                           const std::vector<TQuarantineStore::TKeyPut>& keys,
                           const std::vector<std::string>& keyDescriptions) {
    using R = TQuarantineStore::PutResult;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].result == R::Moved || files[i].result == R::HeldDeletedAtRestart)
            AddRow(Describe(files[i].entry, fileDescriptions[i]));
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].result == TQuarantineStore::KeyResult::Held) AddRow(Describe(keys[i].entry, keyDescriptions[i]));
}

void TQuarantine::ShowCountAfterRepair() {
    const int n = Count();
    page_->lblQuarantine->SetCaption("There are " + FormatCount(n) + " object(s) in quarantine.");
    page_->btnEmpty->SetEnabled(n > 0);
}

void TQuarantine::QuarantineClick() {
    const int row = page_->Quarantine->Selected();
    page_->btnRestore->SetEnabled(row >= 0);
    page_->btnDelete->SetEnabled(row >= 0);
    std::string said;
    if (row >= 0) {
        const Held& h = held_[static_cast<size_t>(page_->Quarantine->ItemData(row))];
        said = h.date.empty() ? "Quarantined before the program kept dates" : "Quarantined " + h.date;
        said += h.size.empty() ? "." : "; " + h.size + ".";
    }
    page_->lblSelected->SetCaption(said);
}

void TQuarantine::ShowButtons() {
    // Each button only while it has something to act on: Restore and
    // Delete a selected row, Empty any row.
    QuarantineClick();
    page_->btnEmpty->SetEnabled(Count() > 0);
}

void TQuarantine::btnRestoreClick() {
    TListView& list = *page_->Quarantine;
    const int row = list.Selected();
    if (row < 0) return;
    const TQuarantineEntry& entry = held_[static_cast<size_t>(list.ItemData(row))].entry;
    using R = TQuarantineStore::RestoreResult;
    // A command-line repair beside the window takes its turn.
    const R result = [&] {
        const TFolderLock lock(store_.ProgramDir());
        return store_.Restore(entry);
    }();
    if (result == R::NotMoved) {
        Application().MessageBox(owner_, "Unable to restore file! The original path may no longer exist.",
                                 "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    if (result == R::Refused || result == R::Exists || result == R::NotAClassKey) {
        const std::string where = PlaceOf(entry);
        const bool fromCheck = entry.kind == TQuarantineEntry::Kind::Value || entry.kind == TQuarantineEntry::Kind::Copy;
        const char* why =
            result == R::Exists && entry.kind == TQuarantineEntry::Kind::Copy
                ? ": the file was changed after the fix, and those changes are not written over. It stays in "
                  "quarantine."
            : result == R::Exists ? ": something of that name is there already, and it is not replaced."
            : result == R::NotAClassKey && fromCheck
                ? ": the program puts values and files back only into the places the system check fixes, and the "
                  "quarantine's record names another place. It stays in quarantine."
            : result == R::NotAClassKey ? ": the program puts registry keys back only among the class registrations "
                                          "and the places of the system check it takes them from, and the "
                                          "quarantine's record names another place. It stays in quarantine."
                                        : ": the quarantine's record does not name a plain local place, or the way "
                                          "there goes through a link. It stays in quarantine.";
        Application().MessageBox(owner_, "Unable to restore " + where + why, "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    RecordHistory(store_.ProgramDir(), history::kRestored, PlaceOf(entry));
    list.DeleteRow(row);
    if (result == R::IndexFailed)
        Application().MessageBox(owner_, IniWriteWarningText(store_.IndexPath()), "Warning",
                                 MB_OK | MB_ICONWARNING);
    ShowButtons();
    if (Count() == 0) {
        stats_.ObjectsQuarantined = 0;
        StatisticsChanged();
    }
    ShowCountLeft();
}

void TQuarantine::ShowCountLeft() {
    const int n = Count();
    page_->lblQuarantine->SetCaption(n == 0 ? std::string(kNoObjectsText)
                                            : "There are currently " + FormatCount(n) + " object(s) in quarantine.");
}

void TQuarantine::btnDeleteClick() {
    TListView& list = *page_->Quarantine;
    if (list.Selected() < 0) return;
    const LPARAM data = list.ItemData(list.Selected());
    const TQuarantineEntry entry = held_[static_cast<size_t>(data)].entry;
    if (Application().MessageBox(owner_,
                                 "Are you sure you want to permanently delete " + entry.Original +
                                     " from the quarantine?",
                                 "Warning", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The question let messages through: the row is looked up again, and
    // nothing is deleted unless it still pictures the object asked about.
    int row = -1;
    for (int r = 0; r < list.Count() && row < 0; ++r) {
        const size_t at = static_cast<size_t>(list.ItemData(r));
        if (at == static_cast<size_t>(data) && at < held_.size() && held_[at].entry.Name == entry.Name &&
            held_[at].entry.kind == entry.kind)
            row = r;
    }
    if (row < 0) return;
    // Deleted as Empty deletes: only a plain held name inside the folder,
    // never through a link, the record dropped only once the file is gone,
    // the index written whole in one step.
    bool indexFailed = false;
    const bool stays = [&] {
        const TFolderLock lock(store_.ProgramDir());
        return !store_.Empty({entry}, indexFailed).empty();
    }();
    if (stays) {
        Application().MessageBox(owner_,
                                 entry.Original + " could not be deleted and stays in quarantine. "
                                                  "It may be in use by another program.",
                                 "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    list.DeleteRow(row);
    ObjectDeleted(entry);
    ShowButtons();
    ShowCountLeft();
    if (indexFailed)
        Application().MessageBox(owner_, IniWriteWarningText(store_.IndexPath()), "Warning",
                                 MB_OK | MB_ICONWARNING);
}

void TQuarantine::ObjectDeleted(const TQuarantineEntry& entry) {
    RecordHistory(store_.ProgramDir(), history::kRemoved, PlaceOf(entry));
    // One object fewer; none once nothing is held, as Empty and the
    // Restore of the last row leave it.
    stats_.ObjectsQuarantined = Count() > 0 && stats_.ObjectsQuarantined > 0 ? stats_.ObjectsQuarantined - 1 : 0;
    StatisticsChanged();
}

void TQuarantine::btnEmptyClick() {
    if (Application().MessageBox(owner_, "Are you sure you want to empty the quarantine?", "Warning",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    TListView& list = *page_->Quarantine;
    std::vector<Held> rows;
    for (int r = 0; r < list.Count(); ++r) rows.push_back(held_[static_cast<size_t>(list.ItemData(r))]);
    std::vector<TQuarantineEntry> entries;
    for (const Held& h : rows) entries.push_back(h.entry);
    bool indexFailed = false;
    const std::vector<size_t> stay = [&] {
        const TFolderLock lock(store_.ProgramDir());
        return store_.Empty(entries, indexFailed);
    }();

    // The rows of the files that could not be deleted stay, as their
    // records do: a file the user cannot see is a file lost.
    list.Clear();
    held_.clear();
    for (size_t i : stay) AddRow(std::move(rows[i]));

    const int n = Count();
    RecordHistory(store_.ProgramDir(), history::kEmptied,
                  FormatCount(static_cast<long long>(entries.size() - stay.size())) + " object(s) deleted" +
                      (n > 0 ? ", " + FormatCount(n) + " could not be deleted and stay." : "."));
    stats_.ObjectsQuarantined = n;
    StatisticsChanged();
    ShowButtons();
    ShowCountLeft();
    if (n > 0) {
        Application().MessageBox(owner_,
                                 FormatCount(n) + " file(s) could not be deleted and stay in quarantine. "
                                                  "They may be in use by another program.",
                                 "Warning", MB_OK | MB_ICONWARNING);
    }
    if (indexFailed)
        Application().MessageBox(owner_, IniWriteWarningText(store_.IndexPath()), "Warning",
                                 MB_OK | MB_ICONWARNING);
}

}  // namespace tw
