/*
 * Runs the dialog that replaces the reference database by a download, from a chosen file, or by
 * going back to the previous one. Each handler turns the buttons off, does its work and hands the
 * result to ShowOutcome, which tells the user and sets the buttons for what may follow. Only the
 * download keeps the dialog responsive: btnUpdateClick waits in a message loop of its own, and
 * Closing reaches the transfer through download_. A successful change sets finished_, after which
 * the Update button only closes the dialog.
 */
#include "update/UpdateForm.h"

#include "refdb/Crypt.h"
#include "refdb/ReferenceDatabase.h"
#include "ui/Application.h"
#include "win/Resources.h"
#include "update/DatabaseInstall.h"
#include "update/Download.h"
#include "resource.h"

namespace tw {

const char kUpdateReadyText[] =
    "When you are ready to start updating your reference file, please click the Update button.";

namespace {

const char kUpdatedText[] =
    "The reference data file has been updated successfully. You must restart the program.";
const char kDownloadFailedText[] =
    "The reference data file has NOT been updated. Unable to download updated reference file.";
const char kNotUpdatedText[] = "The reference data file has NOT been updated.";
const char kUndoneText[] =
    "The reference data file in use before the last update has been put back. You must restart the "
    "program.";

}  // namespace

void TUpdateForm::Create(HWND owner) {
    // The contents end at 425, which is 12 short of the 437 given here: 56 + 369 for the rule, 116
    // + 309 for the status text and 345 + 80 for the last button.
    CreateDialogForm("Update", 437, 128, owner);
    Image1 = &Add<TImage>(12, 12, 32, 32);
    Image1->SetIcon(LoadIconResource(Application().Instance, IDI_UPDATE, 32));
    AddLabel("Web Update", 56, 10, 300, 18, 13, fsBold, clNavy);
    TLabel& rule = Add<TLabel>(56, 32, 369, 1);  // Shape1
    rule.BarColor = RGB(160, 176, 200);
    AddLabel("Status:", 56, 42, 60, 16, 11, fsBold);
    lblUpdate = &AddLabel(kUpdateReadyText, 116, 42, 309, 32, 11);
    lblUpdate->WordWrap = true;
    btnFromFile = &AddButton("From File...", 12, 90, 100, 26);
    btnUndo = &AddButton("Undo Update", 118, 90, 100, 26);
    btnCancel = &AddButton("Cancel", 257, 90, 80, 26);
    btnUpdate = &AddButton("Update", 345, 90, 80, 26);
    // The handlers hold this, so the form must stay at its address as long as its buttons can be
    // clicked.
    btnCancel->OnClick = [this] { btnCancelClick(); };
    btnUpdate->OnClick = [this] { btnUpdateClick(); };
    btnFromFile->OnClick = [this] { btnFromFileClick(); };
    btnUndo->OnClick = [this] { btnUndoClick(); };
    btnUndo->SetEnabled(HasPreviousReference(programDir_));
    SetFocus(btnUpdate->Handle());
}

void TUpdateForm::btnUpdateClick() {
    if (finished_) {
        Close();
        return;
    }
    const std::string previous = lblUpdate->Caption();
    // WaitForDownload still dispatches clicks, so a button left on could start a second update
    // inside the first.
    EnableButtons(false);
    // Cancel stays: it closes the dialog, which ends the download at once.
    btnCancel->SetEnabled(true);
    lblUpdate->SetCaption("Downloading from the Internet...");
    UpdateWindow(Handle());

    // The download is staged: only a whole pair that passes its check
    // replaces the old one, so a failure leaves both files byte for byte.
    // The proxy is the browser's as it is now, not as it was at start-up.
    TUpdateRequest request;
    request.url = SourceUrl();
    request.programDir = programDir_;
    request.key = DatabaseKey();
    request.proxy = ReadProxySettings();
    TReferenceDownload download;
    TUpdateResult outcome = TUpdateOutcome::Unreachable;  // no thread for the download
    if (download.Start(request)) {
        // Borrowed, for Closing to cancel through; it must be cleared before the local download
        // goes out of scope.
        download_ = &download;
        outcome = WaitForDownload(download);
        download_ = nullptr;
    }
    // Closed meanwhile: the download was cancelled and the dialog is going.
    if (closedWhileDownloading_) return;
    ShowOutcome(outcome, kUpdatedText, kDownloadFailedText, previous);
}

void TUpdateForm::btnFromFileClick() {
    // Label and pattern alternate, each ended by a zero; the literal's own end adds the second
    // zero that closes the list.
    const std::optional<std::string> path = Application().dialogs().OpenFile(
        Handle(), "Update from a File", "Reference files (*.dat)\0*.dat\0All files (*.*)\0*.*\0");
    if (!path) return;
    const std::string previous = lblUpdate->Caption();
    EnableButtons(false);
    lblUpdate->SetCaption("Checking the reference file...");
    // Paints the new caption now: the install runs on this thread, and no message is handled until
    // it returns.
    UpdateWindow(Handle());
    ShowOutcome(InstallReferenceFile(programDir_, *path, DatabaseKey()), kUpdatedText, kNotUpdatedText,
                previous);
}

void TUpdateForm::btnUndoClick() {
    // The way back is the one way to an older database: the user decides
    // it knowing which one is in use and which one comes back.
    const std::string question =
        "Go back to the reference data file in use before the last update?\n\nIn use now: " +
        PairVersion(CurrentPair(programDir_), DatabaseKey()).Text() +
        ".\nBefore the last update: " + PairVersion(PreviousPair(programDir_), DatabaseKey()).Text() + ".";
    // Asked before the buttons go off, so a No has nothing to restore.
    if (Application().MessageBox(Handle(), question, "Update", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    const std::string previous = lblUpdate->Caption();
    EnableButtons(false);
    ShowOutcome(RestorePreviousReference(programDir_, DatabaseKey()), kUndoneText, kNotUpdatedText, previous);
}

void TUpdateForm::EnableButtons(bool enabled) {
    btnCancel->SetEnabled(enabled);
    btnUpdate->SetEnabled(enabled);
    btnFromFile->SetEnabled(enabled);
    // Looked up again each time the buttons come back on, as the work just done may have changed
    // what there is to go back to.
    btnUndo->SetEnabled(enabled && HasPreviousReference(programDir_));
}

void TUpdateForm::ShowOutcome(const TUpdateResult& outcome, const char* doneText, const char* failureText,
                              const std::string& readyText) {
    if (outcome == TUpdateOutcome::AlreadyInUse) {
        // Nothing failed and nothing changed: no warning, and no restart.
        Application().MessageBox(Handle(), OutcomeText(outcome), "Update", MB_OK | MB_ICONINFORMATION);
        EnableButtons(true);
        lblUpdate->SetCaption(readyText);
        return;
    }
    if (outcome == TUpdateOutcome::Installed) {
        Application().MessageBox(Handle(), doneText, "Update Complete", MB_OK | MB_ICONINFORMATION);
        lblUpdate->SetCaption(doneText);
        // From File and Undo stay off, as the handler left them: the program must restart before
        // another change.
        finished_ = true;
        btnCancel->SetEnabled(false);
        btnUpdate->SetCaption("Finish");
        btnUpdate->SetEnabled(true);
        return;
    }
    // Every other outcome counts as a failure: the general sentence comes first, then the reason.
    const std::string text = std::string(failureText) + "\n\n" + OutcomeText(outcome);
    Application().MessageBox(Handle(), text, "Warning", MB_OK | MB_ICONWARNING);
    EnableButtons(true);
    lblUpdate->SetCaption(readyText);
}

void TUpdateForm::Closing() {
    if (!download_) return;
    // Set before the cancel, so that the wait loop finds it as soon as the message that closed the
    // dialog has been handled.
    closedWhileDownloading_ = true;
    download_->Cancel();
}

TUpdateResult TUpdateForm::WaitForDownload(TReferenceDownload& download) {
    HANDLE finished = download.Finished();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that ends the program
                closedWhileDownloading_ = true;
                download.Cancel();
                return TUpdateOutcome::Cancelled;
            }
            // Handles the dialog's keys, such as Tab; a message it has processed must not be
            // dispatched again.
            if (!IsDialogMessageA(Handle(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            // Checked after each message, since any of them may have closed the dialog, whose
            // handle the next pass would use.
            if (closedWhileDownloading_) return TUpdateOutcome::Cancelled;
        }
        // The event must stay signalled once set: the wait below may be what notices it, and an
        // event that reset itself there would be missed here.
        if (WaitForSingleObject(finished, 0) == WAIT_OBJECT_0) return download.Outcome();
        // Sleeps until the download ends or new input comes. The queue has to be emptied first,
        // because messages already seen there do not wake this call.
        MsgWaitForMultipleObjects(1, &finished, FALSE, INFINITE, QS_ALLINPUT);
    }
}

}  // namespace tw
