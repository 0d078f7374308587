#pragma once
// The live update dialog. It downloads a new Reference.dat and its
// signature over the old pair; the running program keeps the tables it
// loaded until the next start.
//
// The download runs on a thread of its own (TReferenceDownload); the click
// that started it waits for it while the dialog goes on handling messages,
// so the dialog can still be moved, repainted and closed, and closing it
// (the close box, or Cancel, which stays enabled throughout) cancels the
// download at once and leaves the old database as it was.
//
// For a machine with no network the user picks a database file (with its
// .sig beside it); and an update that brought a bad database can be undone:
// the pair it replaced is kept, and Undo Update puts it back (the pair in
// force is then kept in its turn). Every way ends in the same check and
// the same install (DatabaseInstall.h).

#include "ui/Container.h"
#include "update/Download.h"
#include "update/UpdateOutcome.h"

namespace tw {

class TReferenceDownload;

class TUpdateForm : public TForm {
public:
    // host: the update server, "name" or "name:port".
    TUpdateForm(std::string programDir, std::string host)
        : programDir_(std::move(programDir)), host_(std::move(host)) {}
    void Create(HWND owner);

    void btnUpdateClick();
    void btnCancelClick() { Close(); }
    void btnFromFileClick();
    void btnUndoClick();

    std::string SourceUrl() const { return UpdateSourceUrl(host_); }

    TImage* Image1 = nullptr;
    TLabel* lblUpdate = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnUpdate = nullptr;
    TButton* btnFromFile = nullptr;
    TButton* btnUndo = nullptr;

    // The database was replaced; the button reads "Finish" and closes.
    bool Finished() const { return finished_; }

protected:
    void Closing() override;

private:
    // Success: the done text, "Finish". Failure: the reason under the
    // failure text, and the dialog ready again with its status text. The
    // database already in use: said so, and the dialog ready again.
    void ShowOutcome(const TUpdateResult& outcome, const char* doneText, const char* failureText,
                     const std::string& readyText);
    void EnableButtons(bool enabled);
    // Handles the dialog's messages until the download ended or the dialog
    // was closed; what became of the update.
    TUpdateResult WaitForDownload(TReferenceDownload& download);
    TReferenceDownload* download_ = nullptr;  // while one runs
    bool closedWhileDownloading_ = false;
    bool finished_ = false;
    std::string programDir_;
    std::string host_;
};

extern const char kUpdateReadyText[];

}  // namespace tw
