#include "quarantine/Repair.h"

#include "base/Locale.h"
#include "ini/BigIniFile.h"
#include "ui/Application.h"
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

// The notice after a repair, from what became of each file and key; empty
// when everything was handled.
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

}  // namespace

void TRepair::btnRepairClick(HWND owner, const std::vector<TFinding>& findings, bool quarantineFirst) {
    std::vector<TQuarantineStore::TFilePut> files;
    std::vector<std::string> fileDescriptions;
    std::vector<TQuarantineStore::TKeyPut> keys;
    std::vector<std::string> keyDescriptions;
    int unchecked = 0;
    for (const TFinding& f : findings) {
        if (f.unchecked) {
            ++unchecked;
            continue;
        }
        switch (f.kind) {
            case TFindingKind::Process:
                terminateByPath_(f.path);
                break;
            case TFindingKind::Cookie:
            case TFindingKind::File:
                files.push_back({f.path, f.checksum, {}, {}});
                fileDescriptions.push_back(RowOf(f).Description);
                break;
            case TFindingKind::RegistryKey:
                keys.push_back({f.rootName, f.keyPath, {}, {}});
                keyDescriptions.push_back(RowOf(f).Description);
                break;
        }
    }
    quarantine_.QuarantineFiles(files, fileDescriptions, quarantineFirst);
    if (quarantineFirst) {
        quarantine_.QuarantineKeys(keys, keyDescriptions);
    } else {
        for (TQuarantineStore::TKeyPut& k : keys) {
            // A key is named by the scan's own root and path; a name that is
            // empty or holds a backslash would name another key.
            const HKEY root = RootKeyFromName(k.rootName);
            const bool named = RootKeyName(root) == k.rootName && !k.keyPath.empty();
            if (named && !RegKey().Open(root, k.keyPath.c_str())) {
                k.result = KeyResult::Missing;
                continue;
            }
            k.result = named && DeleteKeyTree(root, k.keyPath) == ERROR_SUCCESS ? KeyResult::Deleted
                                                                                : KeyResult::NotDeleted;
            if (k.result == KeyResult::Deleted) CountOne(stats_.ObjectsRemoved);
        }
    }
    quarantine_.ShowCountAfterRepair();
    if (OnReviewEnded) OnReviewEnded();
    if (OnStatisticsChanged) OnStatisticsChanged();

    const std::string notice = RepairNotice(files, keys, unchecked, quarantine_.Store().IndexPath());
    if (!notice.empty()) Application().MessageBox(owner, notice, "Warning", MB_OK | MB_ICONWARNING);
}

void TRepair::btnCancelClick(HWND owner) {
    if (Application().MessageBox(owner, "Are you sure you want to cancel and not repair?", "Warning",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (OnReviewEnded) OnReviewEnded();
}

}  // namespace tw
