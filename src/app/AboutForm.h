/*
 * An About dialog that keeps its own copy of the website address for its link's click handler.
 */
#pragma once
// The About box.

#include "ui/Container.h"

namespace tw {

class TAboutForm : public TForm {
public:
    explicit TAboutForm(std::string website) : website_(std::move(website)) {}
    void Create(HWND owner);
    TLabel* lblWebsite = nullptr;
    TButton* btnOK = nullptr;

private:
    std::string website_;
};

}  // namespace tw
