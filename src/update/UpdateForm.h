#pragma once
// The live update dialog. It downloads a new Reference.dat and its
// signature over the old pair; the running program keeps the tables it
// loaded until the next start.
//
// The download runs on a thread of its own (TReferenceDownload); the click
// that started it waits for it while the dialog goes on handling messages,
// so the dialog can still be moved, repainted and closed, and closing it
// cancels the download and leaves the old database as it was.

#include "ui/Container.h"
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

    std::string SourceUrl() const { return "http://" + host_ + "/updates/spyware/reference.dat"; }

    TImage* Image1 = nullptr;
    TLabel* lblUpdate = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnUpdate = nullptr;

    // The database was replaced; the button reads "Finish" and closes.
    bool Finished() const { return finished_; }

protected:
    void Closing() override;

private:
    // Handles the dialog's messages until the download ended or the dialog
    // was closed; what became of the update.
    TUpdateOutcome WaitForDownload(TReferenceDownload& download);
    TReferenceDownload* download_ = nullptr;  // while one runs
    bool closedWhileDownloading_ = false;
    bool finished_ = false;
    std::string programDir_;
    std::string host_;
};

extern const char kUpdateReadyText[];

}  // namespace tw
