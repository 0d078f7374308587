#include "update/UpdateForm.h"

#include "refdb/Crypt.h"
#include "refdb/ReferenceDatabase.h"
#include "ui/Application.h"
#include "win/Resources.h"
#include "update/Download.h"
#include "resource.h"

namespace tw {

const char kUpdateReadyText[] =
    "When you are ready to start updating your reference file, please click the Update button.";

void TUpdateForm::Create(HWND owner) {
    CreateDialogForm("Update", 437, 128, owner);
    Image1 = &Add<TImage>(12, 12, 32, 32);
    Image1->SetIcon(LoadIconResource(Application().Instance, IDI_UPDATE, 32));
    AddLabel("Web Update", 56, 10, 300, 18, 13, fsBold, clNavy);
    TLabel& rule = Add<TLabel>(56, 32, 369, 1);  // Shape1
    rule.BarColor = RGB(160, 176, 200);
    AddLabel("Status:", 56, 42, 60, 16, 11, fsBold);
    lblUpdate = &AddLabel(kUpdateReadyText, 116, 42, 309, 32, 11);
    lblUpdate->WordWrap = true;
    btnCancel = &AddButton("Cancel", 257, 90, 80, 26);
    btnUpdate = &AddButton("Update", 345, 90, 80, 26);
    btnCancel->OnClick = [this] { btnCancelClick(); };
    btnUpdate->OnClick = [this] { btnUpdateClick(); };
    SetFocus(btnUpdate->Handle());
}

void TUpdateForm::btnUpdateClick() {
    if (finished_) {
        Close();
        return;
    }
    const std::string previous = lblUpdate->Caption();
    btnCancel->SetEnabled(false);
    lblUpdate->SetCaption("Downloading from the Internet...");
    btnUpdate->SetEnabled(false);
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
    TUpdateOutcome outcome = TUpdateOutcome::Unreachable;  // no thread for the download
    if (download.Start(request)) {
        download_ = &download;
        outcome = WaitForDownload(download);
        download_ = nullptr;
    }
    // Closed meanwhile: the download was cancelled and the dialog is going.
    if (closedWhileDownloading_) return;
    if (outcome == TUpdateOutcome::Installed) {
        const char done[] =
            "The reference data file has been updated successfully. You must restart the program.";
        Application().MessageBox(Handle(), done, "Update Complete", MB_OK | MB_ICONINFORMATION);
        lblUpdate->SetCaption(done);
        finished_ = true;
        btnUpdate->SetCaption("Finish");
        btnUpdate->SetEnabled(true);
    } else {
        const std::string text =
            std::string("The reference data file has NOT been updated. Unable to download updated "
                        "reference file.\n\n") +
            OutcomeText(outcome);
        Application().MessageBox(Handle(), text.c_str(), "Warning", MB_OK | MB_ICONWARNING);
        btnCancel->SetEnabled(true);
        btnUpdate->SetEnabled(true);
        lblUpdate->SetCaption(previous);
    }
}

void TUpdateForm::Closing() {
    if (!download_) return;
    closedWhileDownloading_ = true;
    download_->Cancel();
}

TUpdateOutcome TUpdateForm::WaitForDownload(TReferenceDownload& download) {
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
            if (!IsDialogMessageA(Handle(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (closedWhileDownloading_) return TUpdateOutcome::Cancelled;
        }
        if (WaitForSingleObject(finished, 0) == WAIT_OBJECT_0) return download.Outcome();
        MsgWaitForMultipleObjects(1, &finished, FALSE, INFINITE, QS_ALLINPUT);
    }
}

}  // namespace tw
