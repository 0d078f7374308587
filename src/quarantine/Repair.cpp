#include "quarantine/Repair.h"

#include "base/FileIo.h"
#include "base/Locale.h"
#include "engine/KeyPlaces.h"
#include "ini/BigIniFile.h"
#include "win/RegKey.h"
#include "win/RegistryRoots.h"

namespace tw {

namespace {

using PutResult = TQuarantineStore::PutResult;
using KeyResult = TQuarantineStore::KeyResult;

// A list of paths for a message box: the first few, and how many more.
std::string PathList(const std::vector<std::string>& paths) {
    constexpr size_t kShown = 10;
    std::string text;
    for (size_t i = 0; i < paths.size() && i < kShown; ++i) text += "\n    " + paths[i];
    if (paths.size() > kShown) text += "\n    ... and " + FormatCount(static_cast<int>(paths.size() - kShown)) + " more";
    return text;
}

TFate FateOf(PutResult r) {
    switch (r) {
        case PutResult::Moved: return TFate::Quarantined;
        case PutResult::Deleted: return TFate::Deleted;
        case PutResult::Missing: return TFate::AlreadyGone;
        case PutResult::Changed:
        case PutResult::Link: return TFate::Changed;
        case PutResult::HeldDeletedAtRestart:
        case PutResult::DeletedAtRestart: return TFate::RemovedAtRestart;
        case PutResult::IndexFailed:
        case PutResult::InUse:
        case PutResult::NotRecordable:
        case PutResult::NotMoved: break;
    }
    return TFate::LeftInPlace;
}

TFate FateOf(KeyResult r) {
    switch (r) {
        case KeyResult::Held: return TFate::Quarantined;
        case KeyResult::Deleted: return TFate::Deleted;
        case KeyResult::Missing: return TFate::AlreadyGone;
        case KeyResult::NotSaved:
        case KeyResult::NotDeleted:
        case KeyResult::IndexFailed: break;
    }
    return TFate::LeftInPlace;
}

}  // namespace

std::string RepairNotice(const std::vector<TQuarantineStore::TFilePut>& files,
                         const std::vector<TQuarantineStore::TKeyPut>& keys, int unchecked,
                         const std::string& indexPath) {
    std::vector<std::string> changed, atRestart, leftInPlace;
    bool indexFailed = false;
    for (const auto& f : files) {
        switch (f.result) {
            case PutResult::Moved:
            case PutResult::Deleted:
            case PutResult::Missing: break;
            case PutResult::Changed:
            case PutResult::Link: changed.push_back(f.path); break;
            case PutResult::HeldDeletedAtRestart:
            case PutResult::DeletedAtRestart: atRestart.push_back(f.path); break;
            case PutResult::IndexFailed: indexFailed = true; [[fallthrough]];
            case PutResult::InUse:
            case PutResult::NotRecordable:
            case PutResult::NotMoved: leftInPlace.push_back(f.path); break;
        }
    }
    int keysKept = 0;
    for (const auto& k : keys)
        if (k.result == KeyResult::NotSaved || k.result == KeyResult::NotDeleted || k.result == KeyResult::IndexFailed)
            ++keysKept;

    std::string text;
    const auto paragraph = [&text](const std::string& p) { text += (text.empty() ? "" : "\n\n") + p; };
    if (!changed.empty())
        paragraph(FormatCount(static_cast<int>(changed.size())) +
                  " file(s) are no longer the files the scan found (changed, replaced or reached through a "
                  "link) and were left alone:" + PathList(changed));
    if (!atRestart.empty())
        paragraph(FormatCount(static_cast<int>(atRestart.size())) +
                  " file(s) are in use and will be removed when Windows next starts:" + PathList(atRestart));
    if (!leftInPlace.empty())
        paragraph(FormatCount(static_cast<int>(leftInPlace.size())) +
                  " file(s) could not be moved into quarantine or deleted and were left where they are:" +
                  PathList(leftInPlace));
    if (unchecked > 0)
        paragraph(FormatCount(unchecked) +
                  " file(s) could not be checked by the scan and were left where they are.");
    if (keysKept > 0)
        paragraph(FormatCount(keysKept) + " registry key(s) could not be saved into quarantine or deleted and "
                                          "were left where they are.");
    if (indexFailed) paragraph(IniWriteWarningText(indexPath));
    return text;
}

TRepairResult RepairFindings(TQuarantineStore& store, TStatistics& stats, const std::vector<TFinding>& findings,
                             bool quarantineFirst, const std::function<bool(const std::string&)>& terminateByPath) {
    // The window and a command-line repair beside it take turns with the
    // quarantine and its index.
    const TFolderLock lock(store.ProgramDir());
    TRepairResult result;
    result.fates.assign(findings.size(), TFate::Found);
    std::vector<size_t> fileAt, keyAt;  // the findings behind files and keys
    for (size_t i = 0; i < findings.size(); ++i) {
        const TFinding& f = findings[i];
        if (f.unchecked) {
            ++result.unchecked;
            result.fates[i] = TFate::NotChecked;
            continue;
        }
        switch (f.kind) {
            case TFindingKind::Process:
                result.fates[i] = terminateByPath(f.path) ? TFate::Ended : TFate::NotEnded;
                break;
            case TFindingKind::Cookie:
            case TFindingKind::File:
                result.files.push_back({f.path, f.checksum, {}, {}});
                result.fileDescriptions.push_back(FindingDescription(f));
                fileAt.push_back(i);
                break;
            case TFindingKind::RegistryKey:
                result.keys.push_back({f.rootName, f.keyPath, {}, {}});
                result.keyDescriptions.push_back(FindingDescription(f));
                keyAt.push_back(i);
                break;
            case TFindingKind::Autostart:  // the check's own; Repair is never given one
                break;
        }
    }
    store.PutFiles(result.files, quarantineFirst);
    for (size_t j = 0; j < result.files.size(); ++j) {
        const PutResult r = result.files[j].result;
        if (r == PutResult::Moved || r == PutResult::HeldDeletedAtRestart)
            CountOne(stats.ObjectsQuarantined);
        else if (r == PutResult::Deleted || r == PutResult::DeletedAtRestart)
            CountOne(stats.ObjectsRemoved);
        result.fates[fileAt[j]] = FateOf(r);
    }
    if (quarantineFirst) {
        store.PutKeys(result.keys);
        for (const auto& k : result.keys)
            if (k.result == KeyResult::Held) CountOne(stats.ObjectsQuarantined);
    } else {
        for (TQuarantineStore::TKeyPut& k : result.keys) {
            // A key is named by the scan's own root and path; a name that is
            // empty or holds a backslash would name another key.
            const HKEY root = RootKeyFromName(k.rootName);
            const bool named = RootKeyName(root) == k.rootName && !k.keyPath.empty() &&
                               IsInKeyPlaces(k.rootName + "\\" + k.keyPath);
            if (named && !RegKey().OpenSteps(root, k.keyPath)) {
                k.result = KeyResult::Missing;
                continue;
            }
            k.result = named && DeleteKeyTree(root, k.keyPath) == ERROR_SUCCESS ? KeyResult::Deleted
                                                                                : KeyResult::NotDeleted;
            if (k.result == KeyResult::Deleted) CountOne(stats.ObjectsRemoved);
        }
    }
    for (size_t j = 0; j < result.keys.size(); ++j) result.fates[keyAt[j]] = FateOf(result.keys[j].result);
    return result;
}

}  // namespace tw
