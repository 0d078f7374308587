#include "quarantine/QuarantineStore.h"

#include "base/ErrorText.h"
#include "base/Failure.h"
#include "base/FileIo.h"
#include "ini/BigIniFile.h"
#include "quarantine/QuarantineNames.h"

#include <windows.h>

namespace tw {

namespace {

const char kSection[] = "Files";

bool IsFolder(const std::string& path) {
    const DWORD attrs = GetFileAttributesA(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::vector<TQuarantineEntry> TQuarantineStore::Entries() const {
    const TBigIniFile ini(IndexPath());
    if (ini.ReadFailed()) ReadFileBytes(IndexPath());  // let the platform's text tell why
    std::vector<std::string> names;
    ini.ReadSection(kSection, names);
    std::vector<TQuarantineEntry> entries;
    entries.reserve(names.size());
    for (std::string& name : names) {
        std::string folder = ini.ReadString(kSection, name, "Unknown");
        const bool usable = IsPlainFileName(name);
        entries.push_back({std::move(name), std::move(folder), usable});
    }
    return entries;
}

TQuarantineStore::PutResult TQuarantineStore::Put(const std::string& name, const std::string& folder) {
    if (!CanRecord(name, folder) || !IsAbsoluteFolder(folder)) return PutResult::NotRecordable;
    if (!IsFolder(FolderPath()) && !CreateDirectoryA(FolderPath().c_str(), nullptr))
        throw Failure("Unable to create the quarantine folder " + FolderPath() + ". " +
                      SystemErrorText(GetLastError()));

    TBigIniFile ini(IndexPath());
    if (ini.ReadFailed()) return PutResult::IndexFailed;
    // One object per name: a held file and its record are never replaced.
    // A record whose file is not in the folder holds nothing (a move that
    // a kill cut short, or a file taken away by hand): it may be written
    // over.
    if (Exists(FilePath(name))) return PutResult::NameHeld;
    ini.WriteString(kSection, name, folder);
    if (!ini.UpdateFile()) return PutResult::IndexFailed;

    if (MoveFileA((folder + "\\" + name).c_str(), FilePath(name).c_str())) return PutResult::Moved;
    // The file stayed where it was; so does its record leave. Should that
    // write fail, the record only lists a file that is not there.
    DropRecords({name});
    return PutResult::NotMoved;
}

TQuarantineStore::RestoreResult TQuarantineStore::Restore(const TQuarantineEntry& entry) {
    if (!entry.Usable || !IsAbsoluteFolder(entry.Folder) || !IsFile(FilePath(entry.Name)))
        return RestoreResult::NotMoved;
    // MoveFile never replaces a file that is there already.
    if (!MoveFileA(FilePath(entry.Name).c_str(), (entry.Folder + "\\" + entry.Name).c_str()))
        return RestoreResult::NotMoved;
    return DropRecords({entry.Name}) ? RestoreResult::Restored : RestoreResult::IndexFailed;
}

std::vector<size_t> TQuarantineStore::Empty(const std::vector<TQuarantineEntry>& entries, bool& indexFailed) {
    std::vector<size_t> stay;
    std::vector<std::string> gone;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TQuarantineEntry& e = entries[i];
        if (!e.Usable) {
            gone.push_back(e.Name);
            continue;
        }
        const std::string path = FilePath(e.Name);
        if (!Exists(path) || (!IsFolder(path) && DeleteFileA(path.c_str())))
            gone.push_back(e.Name);
        else
            stay.push_back(i);
    }
    indexFailed = !DropRecords(gone);
    return stay;
}

bool TQuarantineStore::DropRecords(const std::vector<std::string>& names) {
    TBigIniFile ini(IndexPath());
    if (ini.ReadFailed()) return false;
    for (const std::string& name : names) ini.DeleteKey(kSection, name);
    std::vector<std::string> left;
    ini.ReadSection(kSection, left);
    if (!left.empty()) return ini.UpdateFile();
    if (Exists(IndexPath()) && !DeleteFileA(IndexPath().c_str())) return false;
    RemoveDirectoryA(FolderPath().c_str());  // only when empty; files nobody names stay
    return true;
}

}  // namespace tw
