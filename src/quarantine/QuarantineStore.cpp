#include "quarantine/QuarantineStore.h"

#include "base/ErrorText.h"
#include "base/Failure.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "base/Md5.h"
#include "base/Text.h"
#include "engine/KeyPlaces.h"
#include "ini/BigIniFile.h"
#include "quarantine/CopyPlaces.h"
#include "quarantine/QuarantineNames.h"
#include "quarantine/RegistryFile.h"
#include "quarantine/RegistrySave.h"
#include "win/OpenedFile.h"
#include "sys/TextForms.h"
#include "sys/PathFile.h"
#include "sys/PathFind.h"
#include "win/RegKey.h"
#include "win/RegistryRoots.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

namespace tw {

namespace {

const char kFiles[] = "Files";
const char kNames[] = "Names";
const char kKeys[] = "Keys";
const char kValues[] = "Values";
const char kValueNames[] = "ValueNames";
const char kResets[] = "Resets";
const char kCopies[] = "Copies";
const char kCopySums[] = "CopySums";
const char kDates[] = "Dates";
// Every section a held name is recorded in, to drop its records together.
const char* const kRecordSections[] = {kFiles,  kNames,  kKeys,     kValues, kValueNames,
                                       kResets, kCopies, kCopySums, kDates};
// The sections whose records are held objects (the others add to them).
const char* const kHeldSections[] = {kFiles, kKeys, kValues, kCopies};
// Names in an index written on the NT family are UTF-8, as the program's
// paths are there, and an index with a name outside ASCII says so; one
// without the mark was written in the code page (by an older build, or on
// Windows 98). An index of ASCII names reads the same either way and
// stays as older builds wrote it.
const char kFormat[] = "Format";
const char kNamesKey[] = "Names";
const char kUtf8[] = "UTF-8";
// A held key's file is read whole; a class registration is a few kilobytes.
constexpr size_t kMaxKeyFileLength = 16u * 1024 * 1024;
// A file the check takes lines out of is held whole; the largest hosts
// files in use are some 5 MB, and one of 50 MB is still read.
constexpr size_t kMaxCopyLength = 64u * 1024 * 1024;

bool IsFolder(const std::string& path) {
    const DWORD attrs = PathAttributes(path);
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return PathAttributes(path) != INVALID_FILE_ATTRIBUTES; }

std::string FolderOf(const std::string& path) { return std::string(FolderOfPath(path)); }

bool IsAsciiText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The index with its names as the program's paths are: an index in the
// code page read on the NT family has its names and folders made UTF-8,
// and is marked so when it is written back.
TBigIniFile OpenIndex(const std::string& path) {
    TBigIniFile ini(path, kMaxIndexLineLength);
    if (ini.ReadFailed() || !PathsAreUtf8()) return ini;
    if (ini.ReadString(kFormat, kNamesKey, "") == kUtf8) return ini;
    if (IsAsciiText(ini.Text())) return ini;
    for (const char* section : {kFiles, kNames, kKeys, kValues, kValueNames, kCopies, kDates}) {
        const auto pairs = ini.ReadSectionPairs(section);
        if (pairs.empty()) continue;
        ini.EraseSection(section);
        for (const auto& [key, value] : pairs) ini.WriteString(section, PathOfAnsi(key), PathOfAnsi(value));
    }
    return ini;
}

// Writes the index with the mark its names need.
bool WriteIndex(TBigIniFile& ini) {
    if (PathsAreUtf8() && !IsAsciiText(ini.Text()))
        ini.WriteString(kFormat, kNamesKey, kUtf8);
    else if (ini.SectionExists(kFormat))
        ini.EraseSection(kFormat);
    return ini.UpdateFile();
}

// Records when the entry goes in, beside its other records; the entry
// keeps the time as it reads back, to the second.
void RecordHeldAt(TBigIniFile& ini, TQuarantineEntry& entry, double now) {
    const std::string text = StampText(now);
    ini.WriteString(kDates, entry.Name, text);
    entry.HeldAt = ParseStamp(text);
}

// The names taken in the index and the folder, compared as the file system
// compares them.
class TakenNames {
public:
    void Add(const std::string& name) { names_.insert(UpperCaseAscii(name)); }
    bool Has(const std::string& name) const { return names_.count(UpperCaseAscii(name)) != 0; }

private:
    std::set<std::string> names_;
};

}  // namespace

std::vector<TQuarantineEntry> TQuarantineStore::Entries() const {
    const TBigIniFile ini = OpenIndex(IndexPath());
    if (ini.ReadFailed()) ReadFileBytes(IndexPath());  // let the platform's text tell why
    std::vector<TQuarantineEntry> entries;
    // One pass over each section: an index of many thousand records reads
    // in time that grows with its size, not with its square.
    std::unordered_map<std::string, double> dates;
    for (const auto& [held, text] : ini.ReadSectionPairs(kDates))
        if (const auto date = ParseStamp(text)) dates.emplace(UpperCaseAscii(held), *date);
    const auto files = ini.ReadSectionPairs(kFiles);
    const auto names = ini.ReadSectionPairs(kNames);
    const auto keys = ini.ReadSectionPairs(kKeys);
    std::unordered_map<std::string, std::string> originals;
    for (const auto& [held, original] : names) originals.emplace(UpperCaseAscii(held), original);
    entries.reserve(files.size() + keys.size());
    for (const auto& [name, folder] : files) {
        TQuarantineEntry e;
        e.Folder = folder;
        const auto original = originals.find(UpperCaseAscii(name));
        e.Original = original == originals.end() ? name : original->second;
        e.Usable = IsPlainFileName(name);
        e.Name = name;
        entries.push_back(std::move(e));
    }
    for (const auto& [name, keyPath] : keys) {
        TQuarantineEntry e;
        e.kind = TQuarantineEntry::Kind::Key;
        e.KeyPath = keyPath;
        e.Original = std::string(SplitAtLastBackslash(keyPath).name);
        e.Folder = FolderOf(keyPath);
        e.Usable = IsPlainFileName(name) && !keyPath.empty();
        e.Name = name;
        entries.push_back(std::move(e));
    }
    const auto values = ini.ReadSectionPairs(kValues);
    const auto valueNames = ini.ReadSectionPairs(kValueNames);
    const auto resets = ini.ReadSectionPairs(kResets);
    std::unordered_map<std::string, std::string> valueNameOf, resetOf;
    for (const auto& [held, valueName] : valueNames) valueNameOf.emplace(UpperCaseAscii(held), valueName);
    for (const auto& [held, reset] : resets) resetOf.emplace(UpperCaseAscii(held), reset);
    for (const auto& [name, keyPath] : values) {
        TQuarantineEntry e;
        e.kind = TQuarantineEntry::Kind::Value;
        e.KeyPath = keyPath;
        e.Folder = keyPath;
        const auto valueName = valueNameOf.find(UpperCaseAscii(name));
        const auto reset = resetOf.find(UpperCaseAscii(name));
        // A value record without its name names no value: never used.
        e.Usable = IsPlainFileName(name) && !keyPath.empty() && valueName != valueNameOf.end();
        if (valueName != valueNameOf.end()) e.ValueName = valueName->second;
        if (reset != resetOf.end()) e.Reset = reset->second;
        e.Original = e.ValueName.empty() ? std::string(SplitAtLastBackslash(keyPath).name) : e.ValueName;
        e.Name = name;
        entries.push_back(std::move(e));
    }
    const auto copies = ini.ReadSectionPairs(kCopies);
    const auto sums = ini.ReadSectionPairs(kCopySums);
    std::unordered_map<std::string, std::string> sumOf;
    for (const auto& [held, sum] : sums) sumOf.emplace(UpperCaseAscii(held), sum);
    for (const auto& [name, path] : copies) {
        TQuarantineEntry e;
        e.kind = TQuarantineEntry::Kind::Copy;
        e.Folder = FolderOf(path);
        e.Original = std::string(FileNamePart(path));
        const auto sum = sumOf.find(UpperCaseAscii(name));
        if (sum != sumOf.end()) e.Checksum = sum->second;
        // Without the checksum it would be written over whatever is there.
        e.Usable = IsPlainFileName(name) && !path.empty() && e.Checksum.size() == 32;
        e.Name = name;
        entries.push_back(std::move(e));
    }
    for (TQuarantineEntry& e : entries) {
        const auto date = dates.find(UpperCaseAscii(e.Name));
        if (date != dates.end()) e.HeldAt = date->second;
    }
    return entries;
}

namespace {

// A listed plain file's length, as SizeOf takes it: no folder, no link.
void AddListedSize(TQuarantineStore::THeldFileSizes& sizes, const TFoundEntry& e) {
    if (!(e.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        e.size <= static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        sizes.emplace(UpperCaseAscii(e.name), static_cast<long long>(e.size));
}

}  // namespace

TQuarantineStore::THeldFileSizes TQuarantineStore::HeldFileSizes() const {
    THeldFileSizes sizes;
    for (TPathFind find(FolderPath() + "\\*"); find; ) {
        AddListedSize(sizes, find.entry());
        if (!find.Next()) break;
    }
    return sizes;
}

THeldSize TQuarantineStore::SizeOf(const TQuarantineEntry& entry, const THeldFileSizes* listed) const {
    THeldSize size;
    if (!entry.Usable) return size;
    const std::string path = FilePath(entry.Name);
    // Listed: a plain file of the folder, not a folder or a link.
    const auto inListing = [&]() -> const long long* {
        if (!listed) return nullptr;
        const auto found = listed->find(UpperCaseAscii(entry.Name));
        return found != listed->end() ? &found->second : nullptr;
    };
    const auto length = [&] {
        const long long* bytes = inListing();
        return bytes ? *bytes : FileSizeOf(path);
    };
    switch (entry.kind) {
        case TQuarantineEntry::Kind::File:
        case TQuarantineEntry::Kind::Copy: {
            const long long bytes = length();
            if (bytes >= 0) size = {THeldSize::Unit::Bytes, bytes};
            break;
        }
        case TQuarantineEntry::Kind::Value:
            if (inListing() || IsFile(path)) size = {THeldSize::Unit::Values, 1};
            break;
        case TQuarantineEntry::Kind::Key: {
            // Counted as Restore would read it: a copy that does not parse
            // tells no size.
            TOpenedFile held;
            std::string text, error;
            std::vector<TRegKeyNode> tree;
            if (held.Open(path) != TOpenedFile::OpenResult::Opened || !held.ReadAll(kMaxKeyFileLength, text) ||
                !ParseRegistryFile(text, tree, error))
                break;
            long long values = 0;
            for (const TRegKeyNode& node : tree) values += static_cast<long long>(node.values.size());
            size = {THeldSize::Unit::Values, values};
            break;
        }
    }
    return size;
}

bool TQuarantineStore::FolderIsLink() const {
    return IsReachedThroughLink(FolderPath());
}

void TQuarantineStore::PrepareFolder() const {
    if (FolderIsLink())
        throw Failure("The quarantine folder " + FolderPath() +
                      " is a link to another folder. Nothing is put into it.");
    if (!IsFolder(FolderPath()) && !PathCreateDirectory(FolderPath()))
        throw Failure("Unable to create the quarantine folder " + FolderPath() + ". " +
                      SystemErrorText(GetLastError()));
}

namespace {

// A name for a newcomer: its own, or "name (2).ext", "name (3).ext", ...
// when a held file or record has it already.
std::string FreeName(const std::string& wanted, const TakenNames& taken, const TQuarantineStore& store) {
    const size_t dot = wanted.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? wanted : wanted.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : wanted.substr(dot);
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? wanted : stem + " (" + std::to_string(n) + ")" + ext;
        if (!taken.Has(name) && !Exists(store.FilePath(name))) return name;
    }
    return {};
}

TakenNames RecordedNames(const TBigIniFile& ini) {
    TakenNames taken;
    for (const char* section : kHeldSections) {
        std::vector<std::string> names;
        ini.ReadSection(section, names);
        for (const std::string& name : names) taken.Add(name);
    }
    return taken;
}

using PutResult = TQuarantineStore::PutResult;

// Whether the index a put opened could not be read; every put is then told.
template <typename Put, typename Result>
bool IndexReadFailed(const TBigIniFile& ini, std::vector<Put>& puts, Result failed) {
    if (!ini.ReadFailed()) return false;
    for (Put& p : puts) p.result = failed;
    return true;
}

PutResult FromOpen(TOpenedFile::OpenResult r) {
    switch (r) {
        case TOpenedFile::OpenResult::Opened: return PutResult::Moved;
        case TOpenedFile::OpenResult::Missing: return PutResult::Missing;
        case TOpenedFile::OpenResult::InUse: return PutResult::InUse;
        case TOpenedFile::OpenResult::Link: return PutResult::Link;
        case TOpenedFile::OpenResult::NotAFile:
        case TOpenedFile::OpenResult::Failed: break;
    }
    return PutResult::NotMoved;
}

// Copies the open file into the quarantine under held: first under a name
// of its own, then renamed, so that a held name never shows half a file.
bool CopyInto(TOpenedFile& file, const std::string& heldPath) {
    const std::string part = heldPath + ".tw-part";
    PathDeleteFile(part);
    if (!file.CopyTo(part)) return false;
    if (PathMoveFile(part, heldPath)) return true;
    PathDeleteFile(part);
    return false;
}

}  // namespace

void TQuarantineStore::PutFiles(std::vector<TFilePut>& puts, bool hold) {
    if (puts.empty()) return;
    std::vector<TOpenedFile> files(puts.size());
    std::vector<bool> inUse(puts.size(), false);
    // What the scan found, and nothing else: each file is opened once and
    // checked through that handle.
    for (size_t i = 0; i < puts.size(); ++i) {
        TFilePut& p = puts[i];
        TOpenedFile::OpenResult opened = files[i].Open(p.path);
        if (opened == TOpenedFile::OpenResult::InUse) {
            opened = files[i].OpenInUse(p.path);
            inUse[i] = opened == TOpenedFile::OpenResult::Opened;
        }
        p.result = FromOpen(opened);
        if (p.result != PutResult::Moved) continue;
        const std::string md5 = files[i].Md5();
        if (md5.empty()) {
            p.result = PutResult::InUse;
        } else if (!p.checksum.empty() && md5 != p.checksum) {
            p.result = PutResult::Changed;
        }
        if (p.result != PutResult::Moved) files[i].Close();
    }

    if (!hold) {
        for (size_t i = 0; i < puts.size(); ++i) {
            TFilePut& p = puts[i];
            // Only the file the scan found goes, now or later. One that
            // could not be read to check (another program holds it against
            // everyone) is left where it is: at the next start the system
            // would delete whatever then bears its name.
            if (p.result != PutResult::Moved) continue;
            if (!inUse[i] && files[i].DeleteOnClose()) {
                p.result = PutResult::Deleted;
                continue;
            }
            // Checked, but in use or a running image: it goes when Windows
            // next starts, told while it is still held here.
            p.result = files[i].DeleteAtNextRestart() ? PutResult::DeletedAtRestart : PutResult::InUse;
            files[i].Close();
        }
        return;
    }

    PrepareFolder();
    TBigIniFile ini = OpenIndex(IndexPath());
    if (ini.ReadFailed()) {
        for (TFilePut& p : puts)
            if (p.result == PutResult::Moved) p.result = PutResult::IndexFailed;
        return;
    }
    TakenNames taken = RecordedNames(ini);
    std::vector<std::string> recorded;
    const double now = NowDateTime();
    for (TFilePut& p : puts) {
        if (p.result != PutResult::Moved) continue;
        const std::string folder = FolderOf(p.path), original(FileNamePart(p.path));
        const std::string held = FreeName(original, taken, *this);
        if (held.empty() || !IsPlainLocalFolder(folder) || !CanRecord(held, folder) ||
            (held != original && !CanRecord(held, original))) {
            p.result = PutResult::NotRecordable;
            continue;
        }
        taken.Add(held);
        ini.WriteString(kFiles, held, folder);
        if (held != original) ini.WriteString(kNames, held, original);
        p.entry = {TQuarantineEntry::Kind::File, held, original, folder, {}, true, {}, {}, {}, {}};
        RecordHeldAt(ini, p.entry, now);
        recorded.push_back(held);
    }
    if (recorded.empty()) return;
    if (!WriteIndex(ini)) {
        for (TFilePut& p : puts)
            if (p.result == PutResult::Moved) p.result = PutResult::IndexFailed;
        return;
    }

    std::vector<std::string> notHeld;
    for (size_t i = 0; i < puts.size(); ++i) {
        TFilePut& p = puts[i];
        if (p.result != PutResult::Moved) continue;
        const std::string heldPath = FilePath(p.entry.Name);
        TOpenedFile::MoveResult moved = inUse[i] ? TOpenedFile::MoveResult::OtherVolume : files[i].RenameTo(heldPath);
        if (moved == TOpenedFile::MoveResult::OtherVolume) {
            // Another drive, or a file another program holds: a copy is
            // held, and the file goes now or at the next start.
            if (!CopyInto(files[i], heldPath)) {
                p.result = inUse[i] ? PutResult::InUse : PutResult::NotMoved;
            } else if (!inUse[i] && files[i].DeleteOnClose()) {
                moved = TOpenedFile::MoveResult::Moved;
            } else {
                p.result = files[i].DeleteAtNextRestart() ? PutResult::HeldDeletedAtRestart : PutResult::NotMoved;
                if (p.result == PutResult::NotMoved) PathDeleteFile(heldPath);
            }
        } else if (moved != TOpenedFile::MoveResult::Moved) {
            p.result = PutResult::NotMoved;
        }
        files[i].Close();
        if (p.result != PutResult::Moved && p.result != PutResult::HeldDeletedAtRestart) notHeld.push_back(p.entry.Name);
    }
    // What stayed where it was leaves the index again. Should that write
    // fail, its records only list files that are not held.
    if (!notHeld.empty()) DropRecords(notHeld);
}

TBigIniFile TQuarantineStore::PreparedIndex() const {
    PrepareFolder();
    return OpenIndex(IndexPath());
}

void TQuarantineStore::PutKeys(std::vector<TKeyPut>& puts) {
    if (puts.empty()) return;
    TBigIniFile ini = PreparedIndex();
    if (IndexReadFailed(ini, puts, KeyResult::IndexFailed)) return;
    // Each key's tree read and written out in memory first; a tree that
    // cannot be written so that it reads back exactly is not saved, and so
    // not deleted.
    TakenNames taken = RecordedNames(ini);
    std::vector<std::string> texts(puts.size());
    bool any = false;
    const double now = NowDateTime();
    for (size_t i = 0; i < puts.size(); ++i) {
        TKeyPut& p = puts[i];
        p.result = KeyResult::NotSaved;
        const HKEY root = RootKeyFromName(p.rootName);
        if (RootKeyName(root) != p.rootName || p.keyPath.empty() || !IsHeldKeyPlace(p.rootName + "\\" + p.keyPath))
            continue;
        if (!RegKey().OpenSteps(root, p.keyPath)) {
            p.result = KeyResult::Missing;
            continue;
        }
        std::vector<TRegKeyNode> tree;
        if (!ReadKeyTree(root, p.rootName, p.keyPath, tree)) continue;
        texts[i] = FormatRegistryFile(tree);
        // The finding's path is the program's text already, as the held
        // file's name and the record are.
        const std::string keyName(SplitAtLastBackslash(p.keyPath).name);
        const std::string full = p.rootName + "\\" + p.keyPath;
        const std::string held = FreeName(keyName + ".reg", taken, *this);
        if (held.empty() || texts[i].empty() || !CanRecord(held, full)) continue;
        taken.Add(held);
        ini.WriteString(kKeys, held, full);
        p.entry = {TQuarantineEntry::Kind::Key, held, keyName, FolderOf(full), full, true, {}, {}, {}, {}};
        RecordHeldAt(ini, p.entry, now);
        p.result = KeyResult::Held;
        any = true;
    }
    if (!any) return;
    // The records first, as for files: a kill before a copy is whole leaves
    // a record of nothing, never a key gone without its copy.
    if (!WriteIndex(ini)) {
        for (TKeyPut& p : puts)
            if (p.result == KeyResult::Held) p.result = KeyResult::IndexFailed;
        return;
    }
    std::vector<std::string> notHeld;
    for (size_t i = 0; i < puts.size(); ++i) {
        TKeyPut& p = puts[i];
        if (p.result != KeyResult::Held) continue;
        if (!ReplaceFileContents(FilePath(p.entry.Name), texts[i])) {
            p.result = KeyResult::NotSaved;
            notHeld.push_back(p.entry.Name);
        }
    }
    // Only now, with every copy whole and recorded, do the keys go.
    std::vector<std::string> notDeleted;
    for (TKeyPut& p : puts) {
        if (p.result != KeyResult::Held) continue;
        if (DeleteKeyTree(RootKeyFromName(p.rootName), p.keyPath) != ERROR_SUCCESS) {
            p.result = KeyResult::NotDeleted;
            notDeleted.push_back(p.entry.Name);
        }
    }
    notHeld.insert(notHeld.end(), notDeleted.begin(), notDeleted.end());
    if (!notHeld.empty() && DropRecords(notHeld))
        for (const std::string& name : notDeleted) PathDeleteFile(FilePath(name));
}

TQuarantineStore::RestoreResult TQuarantineStore::Restore(const TQuarantineEntry& entry) {
    if (!entry.Usable || FolderIsLink()) return RestoreResult::Refused;
    // Refused before anything is opened or written.
    if (entry.kind == TQuarantineEntry::Kind::Key && !IsHeldKeyPlace(entry.KeyPath)) return RestoreResult::NotAClassKey;
    if (entry.kind == TQuarantineEntry::Kind::Value) return RestoreValue(entry);
    if (entry.kind == TQuarantineEntry::Kind::Copy) return RestoreCopy(entry);
    TOpenedFile held;
    const TOpenedFile::OpenResult opened = held.Open(FilePath(entry.Name));
    if (opened == TOpenedFile::OpenResult::Link) return RestoreResult::Refused;
    if (opened != TOpenedFile::OpenResult::Opened) return RestoreResult::NotMoved;

    if (entry.kind == TQuarantineEntry::Kind::Key) {
        std::string text, error;
        std::vector<TRegKeyNode> tree;
        if (!held.ReadAll(kMaxKeyFileLength, text)) return RestoreResult::NotMoved;
        if (!ParseRegistryFile(text, tree, error)) return RestoreResult::Refused;
        bool lost = false;
        switch (WriteKeyTree(tree, AnsiOfPath(entry.KeyPath, lost))) {
            case TRestoreKeyResult::Restored: break;
            case TRestoreKeyResult::KeyExists: return RestoreResult::Exists;
            case TRestoreKeyResult::Refused: return RestoreResult::Refused;
            case TRestoreKeyResult::Failed: return RestoreResult::NotMoved;
        }
        held.DeleteOnClose();
        return DropRecords({entry.Name}) ? RestoreResult::Restored : RestoreResult::IndexFailed;
    }

    // Back only to the plain local folder it came from, under its own name.
    if (!IsPlainLocalFolder(entry.Folder) || !IsPlainFileName(entry.Original)) return RestoreResult::Refused;
    const std::string target = entry.Folder + "\\" + entry.Original;
    if (IsReachedThroughLink(target)) return RestoreResult::Refused;
    if (Exists(target)) return RestoreResult::Exists;
    if (!IsFolder(entry.Folder)) return RestoreResult::NotMoved;
    switch (held.RenameTo(target)) {
        case TOpenedFile::MoveResult::Moved: break;
        case TOpenedFile::MoveResult::Exists: return RestoreResult::Exists;
        case TOpenedFile::MoveResult::Failed: return RestoreResult::NotMoved;
        case TOpenedFile::MoveResult::OtherVolume:
            if (!CopyInto(held, target)) return RestoreResult::NotMoved;
            if (!held.DeleteOnClose()) {
                // The copy is back; the held file stays held with its record.
                return RestoreResult::IndexFailed;
            }
            break;
    }
    held.Close();
    return DropRecords({entry.Name}) ? RestoreResult::Restored : RestoreResult::IndexFailed;
}

namespace {

using ChangeResult = TQuarantineStore::ChangeResult;

// What a reset record keeps of a value: its type and bytes.
std::string ResetText(const TRegValue& value) { return std::to_string(value.type) + "," + HexOf(value.data); }

// What follows the records made in memory, for values and copies alike,
// in the order that a kill anywhere loses nothing (as PutKeys): the
// records written, then every whole copy, then each change, then the
// records of what stayed as it was taken out again, with their copies.
template <typename Put, typename WriteCopy, typename Change, typename Drop>
void CommitChanges(TBigIniFile& ini, std::vector<Put>& puts, WriteCopy writeCopy, Change change, Drop drop,
                   const TQuarantineStore& store) {
    if (!WriteIndex(ini)) {
        for (Put& p : puts)
            if (p.result == ChangeResult::Held) p.result = ChangeResult::IndexFailed;
        return;
    }
    std::vector<std::string> notHeld, notChanged;
    for (size_t i = 0; i < puts.size(); ++i) {
        if (puts[i].result != ChangeResult::Held || writeCopy(i)) continue;
        puts[i].result = ChangeResult::NotSaved;
        notHeld.push_back(puts[i].entry.Name);
    }
    for (size_t i = 0; i < puts.size(); ++i) {
        if (puts[i].result != ChangeResult::Held || change(i)) continue;
        puts[i].result = ChangeResult::NotChanged;
        notChanged.push_back(puts[i].entry.Name);
    }
    notHeld.insert(notHeld.end(), notChanged.begin(), notChanged.end());
    if (!notHeld.empty() && drop(notHeld))
        for (const std::string& name : notChanged) PathDeleteFile(store.FilePath(name));
}

// The held copy's name for a value: its own where that is a plain file
// name of modest length, else its key's, else a word.
std::string HeldBaseOf(const std::string& valueName, const std::string& keyName) {
    constexpr size_t kLongest = 100;
    for (const std::string& name : {valueName, keyName})
        if (name.size() <= kLongest && IsPlainFileName(name + ".reg") && name.find('=') == std::string::npos) return name;
    return "value";
}

// The value a held copy keeps, checked against its record: one key, the
// record's, holding one value, the record's (both as the code page carries
// them; the record has them exactly).
bool IsRecordedValue(const std::vector<TRegKeyNode>& tree, const std::string& rootName, const std::string& keyPath,
                     const std::string& valueName) {
    bool lost = false;
    return tree.size() == 1 && tree[0].values.size() == 1 &&
           SameName(tree[0].path, rootName + "\\" + AnsiOfPath(keyPath, lost)) &&
           tree[0].values[0].name == AnsiOfPath(valueName, lost) &&
           tree[0].values[0].isDefault == valueName.empty();
}

}  // namespace

void TQuarantineStore::PutValues(std::vector<TValuePut>& puts) {
    if (puts.empty()) return;
    TBigIniFile ini = PreparedIndex();
    if (IndexReadFailed(ini, puts, ChangeResult::IndexFailed)) return;
    TakenNames taken = RecordedNames(ini);
    std::vector<std::string> texts(puts.size());
    std::vector<RegKey> keys(puts.size());
    bool any = false;
    const double now = NowDateTime();
    for (size_t i = 0; i < puts.size(); ++i) {
        TValuePut& p = puts[i];
        p.result = ChangeResult::NotSaved;
        const HKEY root = RootKeyFromName(p.rootName);
        // Only the places the check fixes, by names the index can carry.
        const TCheckPlace* place = CheckValuePlace(p.rootName, p.keyPath, p.valueName);
        if (RootKeyName(root) != p.rootName || p.keyPath.empty() || !place || (place->resetOnly && !p.reset) ||
            p.valueName.find_first_of("\r\n") != std::string::npos)
            continue;
        if (!keys[i].OpenSteps(root, p.keyPath, KEY_QUERY_VALUE | KEY_SET_VALUE)) {
            if (!RegKey().OpenSteps(root, p.keyPath)) p.result = ChangeResult::Missing;
            continue;
        }
        TRegValue value;
        const LONG r = ReadNamedValue(keys[i].get(), p.valueName, value);
        if (r == ERROR_FILE_NOT_FOUND) p.result = ChangeResult::Missing;
        if (r != ERROR_SUCCESS) continue;
        if (p.isAsSeen && !p.isAsSeen(value)) {
            p.result = ChangeResult::Changed;
            continue;
        }
        // The file is the code page's text, as Repair's keys are; the
        // record holds the names exactly.
        bool lost = false;
        value.name = AnsiOfPath(p.valueName, lost);
        texts[i] = FormatRegistryFile({{p.rootName + "\\" + AnsiOfPath(p.keyPath, lost), {value}}});
        const std::string full = p.rootName + "\\" + p.keyPath;
        const std::string keyName(SplitAtLastBackslash(p.keyPath).name);
        const std::string held = FreeName(HeldBaseOf(p.valueName, keyName) + ".reg", taken, *this);
        if (held.empty() || texts[i].empty() || !CanRecord(held, full) ||
            held.size() + 1 + p.valueName.size() > kMaxIndexLineLength)
            continue;
        taken.Add(held);
        ini.WriteString(kValues, held, full);
        ini.WriteString(kValueNames, held, p.valueName);
        p.entry = {TQuarantineEntry::Kind::Value, held, p.valueName.empty() ? keyName : p.valueName, full, full, true,
                   p.valueName, {}, {}, {}};
        RecordHeldAt(ini, p.entry, now);
        if (p.reset) {
            p.entry.Reset = ResetText(p.resetTo);
            ini.WriteString(kResets, held, p.entry.Reset);
        }
        p.result = ChangeResult::Held;
        any = true;
    }
    if (!any) return;
    CommitChanges(
        ini, puts, [&](size_t i) { return ReplaceFileContents(FilePath(puts[i].entry.Name), texts[i]); },
        [&](size_t i) {
            TValuePut& p = puts[i];
            TRegValue resetTo = p.resetTo;
            resetTo.name = p.valueName;
            return (p.reset ? WriteNamedValue(keys[i].get(), resetTo) : DeleteNamedValue(keys[i].get(), p.valueName)) ==
                   ERROR_SUCCESS;
        },
        [this](const std::vector<std::string>& names) { return DropRecords(names); }, *this);
}

void TQuarantineStore::PutCopies(std::vector<TCopyPut>& puts) {
    if (puts.empty()) return;
    TBigIniFile ini = PreparedIndex();
    if (IndexReadFailed(ini, puts, ChangeResult::IndexFailed)) return;
    TakenNames taken = RecordedNames(ini);
    std::vector<std::string> before(puts.size()), after(puts.size());
    bool any = false;
    const double now = NowDateTime();
    for (size_t i = 0; i < puts.size(); ++i) {
        TCopyPut& p = puts[i];
        p.result = ChangeResult::NotSaved;
        if (!IsCheckCopyPlace(p.path) || IsReachedThroughLink(p.path)) continue;
        {
            TOpenedFile file;
            const TOpenedFile::OpenResult opened = file.Open(p.path);
            if (opened == TOpenedFile::OpenResult::Missing) p.result = ChangeResult::Missing;
            if (opened != TOpenedFile::OpenResult::Opened || !file.ReadAll(kMaxCopyLength, before[i])) continue;
        }
        if (!p.rewrite || !p.rewrite(before[i], after[i])) {
            p.result = ChangeResult::Changed;
            continue;
        }
        const std::string original(FileNamePart(p.path));
        const std::string held = FreeName(original, taken, *this);
        if (held.empty() || !CanRecord(held, p.path)) continue;
        taken.Add(held);
        const std::string sum = Md5Hex(after[i]);
        ini.WriteString(kCopies, held, p.path);
        ini.WriteString(kCopySums, held, sum);
        p.entry = {TQuarantineEntry::Kind::Copy, held, original, FolderOf(p.path), {}, true, {}, {}, sum, {}};
        RecordHeldAt(ini, p.entry, now);
        p.result = ChangeResult::Held;
        any = true;
    }
    if (!any) return;
    CommitChanges(
        ini, puts, [&](size_t i) { return ReplaceFileContents(FilePath(puts[i].entry.Name), before[i]); },
        // Only with the whole copy held: the file, in one step.
        [&](size_t i) { return ReplaceFileContents(puts[i].path, after[i]); },
        [this](const std::vector<std::string>& names) { return DropRecords(names); }, *this);
}

TQuarantineStore::RestoreResult TQuarantineStore::RestoreValue(const TQuarantineEntry& entry) {
    // Refused before anything is opened or written.
    const size_t cut = entry.KeyPath.find('\\');
    if (cut == std::string::npos) return RestoreResult::NotAClassKey;
    const std::string rootName = entry.KeyPath.substr(0, cut), keyPath = entry.KeyPath.substr(cut + 1);
    const HKEY root = RootKeyFromName(rootName);
    if (RootKeyName(root) != rootName || !IsCheckValuePlace(rootName, keyPath, entry.ValueName))
        return RestoreResult::NotAClassKey;
    TOpenedFile held;
    const TOpenedFile::OpenResult opened = held.Open(FilePath(entry.Name));
    if (opened == TOpenedFile::OpenResult::Link) return RestoreResult::Refused;
    if (opened != TOpenedFile::OpenResult::Opened) return RestoreResult::NotMoved;
    std::string text, error;
    std::vector<TRegKeyNode> tree;
    if (!held.ReadAll(kMaxKeyFileLength, text)) return RestoreResult::NotMoved;
    if (!ParseRegistryFile(text, tree, error) || !IsRecordedValue(tree, rootName, keyPath, entry.ValueName))
        return RestoreResult::Refused;
    RegKey key;
    if (!key.OpenSteps(root, keyPath, KEY_QUERY_VALUE | KEY_SET_VALUE)) return RestoreResult::NotMoved;
    // Never over what someone put there since: a deleted value only where
    // there is none, a reset one only while it is what the fix wrote.
    TRegValue now;
    const LONG r = ReadNamedValue(key.get(), entry.ValueName, now);
    if (entry.Reset.empty() ? r != ERROR_FILE_NOT_FOUND : r != ERROR_SUCCESS || ResetText(now) != entry.Reset)
        return RestoreResult::Exists;
    TRegValue back = tree[0].values[0];
    back.name = entry.ValueName;
    if (WriteNamedValue(key.get(), back) != ERROR_SUCCESS) return RestoreResult::NotMoved;
    held.DeleteOnClose();
    held.Close();
    return DropRecords({entry.Name}) ? RestoreResult::Restored : RestoreResult::IndexFailed;
}

TQuarantineStore::RestoreResult TQuarantineStore::RestoreCopy(const TQuarantineEntry& entry) {
    const std::string target = entry.Folder + "\\" + entry.Original;
    if (!IsPlainLocalFolder(entry.Folder) || !IsPlainFileName(entry.Original) || !IsCheckCopyPlace(target))
        return RestoreResult::NotAClassKey;
    if (IsReachedThroughLink(target)) return RestoreResult::Refused;
    TOpenedFile held;
    const TOpenedFile::OpenResult opened = held.Open(FilePath(entry.Name));
    if (opened == TOpenedFile::OpenResult::Link) return RestoreResult::Refused;
    std::string bytes;
    if (opened != TOpenedFile::OpenResult::Opened || !held.ReadAll(kMaxCopyLength, bytes))
        return RestoreResult::NotMoved;
    {
        // The user's edits since the fix are never written over.
        TOpenedFile now;
        if (now.Open(target) != TOpenedFile::OpenResult::Opened) return RestoreResult::NotMoved;
        if (!SameName(now.Md5(), entry.Checksum)) return RestoreResult::Exists;
    }
    if (!ReplaceFileContents(target, bytes)) return RestoreResult::NotMoved;
    held.DeleteOnClose();
    held.Close();
    return DropRecords({entry.Name}) ? RestoreResult::Restored : RestoreResult::IndexFailed;
}

std::vector<size_t> TQuarantineStore::Empty(const std::vector<TQuarantineEntry>& entries, bool& indexFailed) {
    std::vector<size_t> stay;
    indexFailed = false;
    // A quarantine folder that is a link holds nothing of ours: nothing in
    // it is deleted, no record dropped.
    if (FolderIsLink()) {
        for (size_t i = 0; i < entries.size(); ++i) stay.push_back(i);
        return stay;
    }
    std::vector<std::string> gone;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TQuarantineEntry& e = entries[i];
        if (!e.Usable) {
            gone.push_back(e.Name);
            continue;
        }
        TOpenedFile held;
        const TOpenedFile::OpenResult opened = held.Open(FilePath(e.Name));
        if (opened == TOpenedFile::OpenResult::Missing ||
            (opened == TOpenedFile::OpenResult::Opened && held.DeleteOnClose()))
            gone.push_back(e.Name);
        else
            stay.push_back(i);
    }
    indexFailed = !DropRecords(gone);
    return stay;
}

std::vector<TQuarantineEntry> TQuarantineStore::Settle(std::optional<THeldFileSizes>* sizes) {
    std::vector<TQuarantineEntry> entries = Entries();
    if (FolderIsLink()) return entries;
    try {
        THeldFileSizes listed;
        // The folder listed once: a start with ten thousand held objects
        // must not look at each of them apart.
        std::set<std::string> present;
        std::vector<std::string> parts;
        constexpr std::string_view kCopyPart = ".tw-part", kStagingPart = ".tmp";
        const auto endsWith = [](const std::string& name, std::string_view end) {
            return name.size() > end.size() && UpperCaseAscii(name.substr(name.size() - end.size())) ==
                                                   UpperCaseAscii(std::string(end));
        };
        TPathFind listing(FolderPath() + "\\*");
        if (listing) {
            do {
                const TFoundEntry& found = listing.entry();
                if (sizes) AddListedSize(listed, found);
                if (found.attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                present.insert(UpperCaseAscii(found.name));
                if (endsWith(found.name, kCopyPart) || endsWith(found.name, kStagingPart)) parts.push_back(found.name);
            } while (listing.Next());
            if (sizes) *sizes = std::move(listed);
        }
        std::set<std::string> recorded;
        std::vector<std::string> drop;
        for (const TQuarantineEntry& e : entries) {
            recorded.insert(UpperCaseAscii(e.Name));
            if (!e.Usable || present.count(UpperCaseAscii(e.Name))) continue;
            bool inPlace = false;
            if (e.kind == TQuarantineEntry::Kind::File) {
                inPlace = IsPlainLocalFolder(e.Folder) && IsPlainFileName(e.Original) &&
                          IsFile(e.Folder + "\\" + e.Original);
            } else if (e.kind == TQuarantineEntry::Kind::Value || e.kind == TQuarantineEntry::Kind::Copy) {
                // Changed only once its copy was whole: with no copy, the
                // value or the file is as it was.
                inPlace = true;
            } else if (IsHeldKeyPlace(e.KeyPath)) {
                const size_t cut = e.KeyPath.find('\\');
                inPlace = RegKey().OpenSteps(RootKeyFromName(e.KeyPath.substr(0, cut)), e.KeyPath.substr(cut + 1));
            }
            if (inPlace) drop.push_back(e.Name);
        }
        // A part is ours only when it belongs to a held name; other files
        // in the folder are nobody's business here.
        for (const std::string& part : parts) {
            const size_t cut = part.size() - (endsWith(part, kCopyPart) ? kCopyPart.size() : kStagingPart.size());
            if (recorded.count(UpperCaseAscii(part.substr(0, cut))) && !recorded.count(UpperCaseAscii(part)))
                PathDeleteFile(FilePath(part));
        }
        if (!drop.empty() && DropRecords(drop)) {
            const std::set<std::string> dropped(drop.begin(), drop.end());
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const TQuarantineEntry& e) { return dropped.count(e.Name) != 0; }),
                          entries.end());
        }
    } catch (const std::exception&) {
        // Nothing settled: the entries are listed as they are.
    }
    return entries;
}

bool TQuarantineStore::DropRecords(const std::vector<std::string>& names) {
    if (names.empty()) return true;
    TBigIniFile ini = OpenIndex(IndexPath());
    if (ini.ReadFailed()) return false;
    for (const std::string& name : names)
        for (const char* section : kRecordSections) ini.DeleteKey(section, name);
    for (const char* section : kHeldSections) {
        std::vector<std::string> left;
        ini.ReadSection(section, left);
        if (!left.empty()) return WriteIndex(ini);
    }
    if (Exists(IndexPath()) && !PathDeleteFile(IndexPath())) return false;
    PathRemoveDirectory(FolderPath());  // only when empty; files nobody names stay
    return true;
}

}  // namespace tw
