#pragma once
// The live update dialog. It downloads a new Reference.dat over the old one;
// the running program keeps the tables it loaded until the next start.

#include "ui/Container.h"

namespace tw {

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

private:
    bool finished_ = false;
    std::string programDir_;
    std::string host_;
};

extern const char kUpdateReadyText[];

}  // namespace tw
