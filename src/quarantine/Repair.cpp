/*
 * Acts on a scan's findings and puts the outcome into words. RepairFindings goes through the
 * findings once, ending processes on the spot and gathering files and registry keys into two
 * batches that are worked off afterwards, files before keys. FateOf turns each batch result into
 * the fate of the finding behind it. RepairSummary builds the message from those fates and
 * results, and RepairFindings calls it too, once all fates are set, to get the text for the
 * history.
 */
#include "quarantine/Repair.h"

#include "base/FileIo.h"
#include "base/Locale.h"
#include "engine/KeyPlaces.h"
#include "history/History.h"
#include "ini/BigIniFile.h"
#include "win/RegKey.h"
#include "win/RegistryRoots.h"

namespace tw {

namespace {

// RepairSummary begins its text with this and RepairFindings cuts the same words off for the
// history, so both must go on using the one constant.
constexpr char kRepairDone[] = "Repair is done.";

using PutResult = TQuarantineStore::PutResult;
using KeyResult = TQuarantineStore::KeyResult;

// A list of paths for a message box: the first few, and how many more.
std::string PathList(const std::vector<std::string>& paths) {
    constexpr size_t kShown = 10;
    std::string text;
    for (size_t i = 0; i < paths.size() && i < kShown; ++i) text += "\n    " + paths[i];
    // Thirteen paths give ten lines and then "... and 3 more"; exactly ten give no such line.
    if (paths.size() > kShown) text += "\n    ... and " + FormatCount(static_cast<int>(paths.size() - kShown)) + " more";
    return text;
}

// The results that leave the file where it is break out of the switch to the common return, which
// would also answer for a value outside the enum.
TFate FateOf(PutResult r) {
    switch (r) {
        case PutResult::Moved: return TFate::Quarantined;
        case PutResult::Deleted: return TFate::Deleted;
        case PutResult::Missing: return TFate::AlreadyGone;
        // Two reasons share one fate here; RepairSummary still tells them apart, because it reads
        // the PutResult and not the fate.
        case PutResult::Changed:
        case PutResult::Link: return TFate::Changed;
        // With or without a copy in quarantine the file stays on disk until the restart, so the
        // fate says that rather than Quarantined.
        case PutResult::HeldDeletedAtRestart:
        case PutResult::DeletedAtRestart: return TFate::RemovedAtRestart;
        case PutResult::IndexFailed:
        case PutResult::InUse:
        case PutResult::NotRecordable:
        case PutResult::NotMoved: break;
    }
    return TFate::LeftInPlace;
}

// Why a key stayed is not in its fate; it remains in the KeyResult, from which RepairSummary picks
// its wording.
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

TRepairSummary RepairSummary(const std::vector<TFinding>& findings, const TRepairResult& result,
                             const std::string& indexPath) {
    // Each kind's outcome in its own group, every group with the paths it
    // is about when something stayed.
    std::vector<std::string> notEnded, notChecked;
    int ended = 0;
    // Bounded by both lists, so a result with fewer fates than findings is not read past its end.
    for (size_t i = 0; i < findings.size() && i < result.fates.size(); ++i) {
        if (result.fates[i] == TFate::Ended) ++ended;
        if (result.fates[i] == TFate::NotEnded) notEnded.push_back(findings[i].path);
        // An unchecked finding can be of any kind, as RepairFindings sets it aside before looking
        // at the kind.
        if (result.fates[i] == TFate::NotChecked) notChecked.push_back(FindingWhere(findings[i]));
    }
    int held = 0, deleted = 0, gone = 0;
    std::vector<std::string> atRestart, changed, linked, inUse, notRecordable, notMoved, fileIndexFailed;
    for (const auto& f : result.files) {
        switch (f.result) {
            case PutResult::Moved: ++held; break;
            // Told in two places: such a file adds one to the quarantined count and is also listed
            // as waiting for the restart, so the numbers in the message can add up to more than
            // the files handled.
            case PutResult::HeldDeletedAtRestart: ++held; atRestart.push_back(f.path); break;
            case PutResult::Deleted: ++deleted; break;
            case PutResult::DeletedAtRestart: atRestart.push_back(f.path); break;
            case PutResult::Missing: ++gone; break;
            case PutResult::Changed: changed.push_back(f.path); break;
            case PutResult::Link: linked.push_back(f.path); break;
            case PutResult::InUse: inUse.push_back(f.path); break;
            case PutResult::NotRecordable: notRecordable.push_back(f.path); break;
            case PutResult::NotMoved: notMoved.push_back(f.path); break;
            case PutResult::IndexFailed: fileIndexFailed.push_back(f.path); break;
        }
    }
    int keysHeld = 0, keysDeleted = 0, keysGone = 0;
    std::vector<std::string> notSaved, notDeleted, keyIndexFailed;
    for (const auto& k : result.keys) {
        const std::string where = k.rootName + "\\" + k.keyPath;
        switch (k.result) {
            case KeyResult::Held: ++keysHeld; break;
            case KeyResult::Deleted: ++keysDeleted; break;
            case KeyResult::Missing: ++keysGone; break;
            case KeyResult::NotSaved: notSaved.push_back(where); break;
            case KeyResult::NotDeleted: notDeleted.push_back(where); break;
            case KeyResult::IndexFailed: keyIndexFailed.push_back(where); break;
        }
    }

    TRepairSummary summary;
    std::string& text = summary.text;
    text = kRepairDone;
    // A count of zero adds no line, so the message names just what happened.
    const auto line = [&text](int n, const char* what) {
        if (n > 0) text += "\n" + FormatCount(n) + what;
    };
    // One group that is not empty is enough to set somethingStayed, which turns the box after the
    // repair into a warning.
    const auto stayed = [&](const std::vector<std::string>& paths, const char* what) {
        if (paths.empty()) return;
        summary.somethingStayed = true;
        text += "\n\n" + FormatCount(static_cast<int>(paths.size())) + what + PathList(paths);
    };
    // Together with the line break that each count starts with, this leaves an empty line under
    // the opening sentence.
    text += "\n";
    line(ended, " process(es) ended.");
    line(held, " file(s) moved into quarantine.");
    line(deleted, " file(s) deleted.");
    line(gone, " file(s) already gone since the scan.");
    line(keysHeld, " registry key(s) saved into quarantine and deleted.");
    line(keysDeleted, " registry key(s) deleted.");
    line(keysGone, " registry key(s) already gone since the scan.");
    if (ended + held + deleted + gone + keysHeld + keysDeleted + keysGone == 0) text += "\nNothing was removed.";
    stayed(notEnded, " process(es) could not be ended and may still be running:");
    // Still there until the next start: worth the warning's icon too.
    stayed(atRestart, " file(s) are in use and will be removed when Windows next starts:");
    stayed(changed, " file(s) are no longer the files the scan found (changed or replaced since the scan) and were "
                    "left alone:");
    stayed(linked, " file(s) are reached through a link and were left alone:");
    stayed(inUse, " file(s) are in use by another program and could not be read, moved or deleted; they were left "
                  "where they are:");
    stayed(notRecordable, " file(s) have a name or folder the quarantine's index cannot record and were left where "
                          "they are:");
    stayed(notMoved, " file(s) could not be moved into quarantine or deleted and were left where they are:");
    stayed(fileIndexFailed, " file(s) were left where they are because the quarantine's index could not be written:");
    stayed(notChecked, " file(s) could not be checked by the scan and were left where they are:");
    stayed(notSaved, " registry key(s) could not be saved whole into quarantine and so were not deleted:");
    stayed(notDeleted, " registry key(s) could not be deleted and were left where they are:");
    stayed(keyIndexFailed, " registry key(s) were left where they are because the quarantine's index could not be "
                           "written:");
    // Added once, even when both files and keys were stopped by the index.
    if (!fileIndexFailed.empty() || !keyIndexFailed.empty()) text += "\n\n" + IniWriteWarningText(indexPath);
    return summary;
}

TRepairResult RepairFindings(TQuarantineStore& store, TStatistics& stats, const std::vector<TFinding>& findings,
                             bool quarantineFirst, const std::function<bool(const std::string&)>& terminateByPath) {
    // The window and a command-line repair beside it take turns with the
    // quarantine and its index.
    const TFolderLock lock(store.ProgramDir());
    TRepairResult result;
    // One fate per finding from the start, so fates[i] is valid throughout; an Autostart finding
    // would keep Found.
    result.fates.assign(findings.size(), TFate::Found);
    // For a process, a file, a key and another file, fileAt becomes {1, 3} and keyAt {2}, so the
    // result of files[1] goes to fates[3]. This holds only while the batches keep their order and
    // length.
    std::vector<size_t> fileAt, keyAt;  // the findings behind files and keys
    for (size_t i = 0; i < findings.size(); ++i) {
        const TFinding& f = findings[i];
        // Tested before the kind, so an unchecked finding is not ended, moved or deleted, whatever
        // it is.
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
                // Pushed in step with its description and its fileAt entry: the same index means
                // the same finding in all three.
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
    // Runs after the whole loop, so every process has had its turn before the first file is
    // touched, wherever it stood in the list.
    store.PutFiles(result.files, quarantineFirst);
    for (size_t j = 0; j < result.files.size(); ++j) {
        const PutResult r = result.files[j].result;
        // Files waiting for the restart count now, under the same heading as those already dealt
        // with; files that were missing or left alone count nowhere.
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
            // The root's name must come back unchanged from the handle it led to, and an empty
            // path would point at the root itself. A key that fails any of the three tests is
            // neither opened nor deleted and ends as NotDeleted.
            const bool named = RootKeyName(root) == k.rootName && !k.keyPath.empty() &&
                               IsInKeyPlaces(k.rootName + "\\" + k.keyPath);
            // Looked for first, so that a key gone since the scan is told as Missing and not as a
            // failed deletion.
            if (named && !RegKey().OpenSteps(root, k.keyPath)) {
                k.result = KeyResult::Missing;
                continue;
            }
            // The && keeps DeleteKeyTree from running at all for a key that is not named properly.
            k.result = named && DeleteKeyTree(root, k.keyPath) == ERROR_SUCCESS ? KeyResult::Deleted
                                                                                : KeyResult::NotDeleted;
            if (k.result == KeyResult::Deleted) CountOne(stats.ObjectsRemoved);
        }
    }
    // Placed after both branches, since each of them leaves its outcome in result.keys.
    for (size_t j = 0; j < result.keys.size(); ++j) result.fates[keyAt[j]] = FateOf(result.keys[j].result);
    // The history keeps the summary's counts, and what stayed and why, on
    // one line; its opening sentence is the event's own name there.
    std::string told = RepairSummary(findings, result, store.IndexPath()).text;
    constexpr std::string_view opening = kRepairDone;
    if (told.compare(0, opening.size(), opening) == 0) told.erase(0, opening.size());
    RecordHistory(store.ProgramDir(), history::kRepair, told);
    return result;
}

}  // namespace tw
