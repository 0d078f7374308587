/*
 * Lays out the About dialog at fixed coordinates and wires the two controls that react: the
 * website label opens the address through the shell, and the OK button closes the form. Create has
 * to run before lblWebsite or btnOK is used, as both are null until then.
 */
#include "app/AboutForm.h"

#include "ui/Application.h"
#include "win/Resources.h"
#include "resource.h"

namespace tw {

void TAboutForm::Create(HWND owner) {
    CreateDialogForm("About", 396, 200, owner);
    TImage& icon = Add<TImage>(348, 14, 32, 32);
    icon.SetIcon(LoadIconResource(Application().Instance, IDI_MAIN, 32));
    AddLabel("Tarnwick", 16, 12, 300, 24, 17, fsBold, clBlue);
    lblWebsite = &AddLabel(website_, 16, 38, 320, 16, 11, fsBold | fsUnderline, clRed);
    lblWebsite->HandCursor = true;
    lblWebsite->OnClick = [this] { Application().shell().Open(Handle(), website_, ""); };
    // A label one pixel high, with only its bar colour set, serves as a dividing line.
    auto separator = [this](int y) {
        TLabel& line = Add<TLabel>(16, y, 364, 1);
        line.BarColor = RGB(200, 206, 216);
    };
    separator(62);
    AddLabel("Version 4.0", 16, 70, 300, 16, 11, fsBold, clBlue);
    separator(94);
    TLabel& notice = AddLabel(
        "This program is protected by copyright law and international\n"
        "treaties. Copying or distributing it, or any part of it, without\n"
        "permission is prohibited and will be prosecuted to the\n"
        "maximum extent possible under the law.",
        16, 102, 364, 56, 10);
    notice.WordWrap = true;
    separator(162);
    btnOK = &AddButton("OK", 300, 168, 80, 25);
    btnOK->OnClick = [this] { Close(); };
    SetFocus(btnOK->Handle());
}

}  // namespace tw
