#include "quarantine/Repair.h"

#include "base/Locale.h"
#include "ini/BigIniFile.h"
#include "quarantine/RowKind.h"
#include "ui/Application.h"
#include "win/RegKey.h"
#include "win/RegistryRoots.h"

namespace tw {

namespace {

// Deletes the row's key with its subkeys; true when it is gone because of
// us. A name that is empty or holds a backslash would name another key
// than the one reported (an empty one: its parent), so it is left alone.
bool DeleteReportedKey(const TReportRow& row) {
    if (row.Filename.empty() || row.Filename.find('\\') != std::string::npos) return false;
    std::string rootName, keyPath;
    SplitRegistryRow(row, rootName, keyPath);
    return DeleteKeyTree(RootKeyFromName(rootName), keyPath) == ERROR_SUCCESS;
}

}  // namespace

void TRepair::btnRepairClick(HWND owner, const std::vector<TReportRow>& rows, bool quarantineFirst) {
    using PutResult = TQuarantineStore::PutResult;
    int leftInPlace = 0;
    bool nameHeld = false, indexFailed = false;
    for (const TReportRow& row : rows) {
        switch (KindOfRow(row)) {
            case TRowKind::Process:
                terminateByPath_(row.Filename);
                break;
            case TRowKind::File:
                if (quarantineFirst) {
                    const PutResult r = quarantine_.QuarantineFile(row.Filename, row.Location, row.Description);
                    if (r == PutResult::Moved) break;
                    ++leftInPlace;
                    nameHeld |= r == PutResult::NameHeld;
                    indexFailed |= r == PutResult::IndexFailed;
                } else if (DeleteFileA((row.Location + "\\" + row.Filename).c_str())) {
                    ++stats_.ObjectsRemoved;
                } else {
                    ++leftInPlace;
                }
                break;
            case TRowKind::RegistryKey:
                try {
                    if (DeleteReportedKey(row)) ++stats_.ObjectsRemoved;
                } catch (...) {
                    // A key that cannot be handled ends only its own row.
                }
                break;
        }
    }
    quarantine_.ShowCountAfterRepair();
    if (OnReviewEnded) OnReviewEnded();
    if (OnStatisticsChanged) OnStatisticsChanged();

    if (indexFailed)
        Application().MessageBox(owner, IniWriteWarningText(quarantine_.Store().IndexPath()), "Warning",
                                 MB_OK | MB_ICONWARNING);
    if (leftInPlace > 0) {
        std::string text = FormatCount(leftInPlace) +
                           " file(s) could not be moved into quarantine or deleted and were left where they are.";
        if (nameHeld)
            text += " A file whose name is already held in quarantine is not taken in until that file is "
                    "restored or the quarantine is emptied.";
        Application().MessageBox(owner, text, "Warning", MB_OK | MB_ICONWARNING);
    }
}

void TRepair::btnCancelClick(HWND owner) {
    if (Application().MessageBox(owner, "Are you sure you want to cancel and not repair?", "Warning",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (OnReviewEnded) OnReviewEnded();
}

}  // namespace tw
