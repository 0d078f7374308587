/*
 * Shows a splash window that stays up until both its display time has run out and its start-up
 * work has returned. Create starts a timer and posts the work message; HandleMessage receives
 * both, and whichever condition is met last closes the window.
 */
#include "app/SplashForm.h"

#include "sys/Handle.h"
#include "ui/Application.h"
#include "ui/Drawing.h"
#include "win/Messages.h"
#include "win/Resources.h"
#include "resource.h"

namespace tw {

namespace {
constexpr UINT_PTR kCloseTimer = 1;
}

void TSplashForm::Create(HWND owner) {
    CreateForm("Tarnwick", 876, 525, WS_POPUP, WS_EX_TOOLWINDOW, owner);
    logo_ = LoadIconResource(Application().Instance, IDI_MAIN, 96);
    TLabel& title = AddLabel("Tarnwick", 0, 190, 876, 80, 64, fsBold, clWhite);
    title.Alignment = DT_CENTER;
    TLabel& tagline = AddLabel("Finds and removes adware and spyware", 0, 280, 876, 30, 20, fsNormal,
                               RGB(190, 210, 240));
    tagline.Alignment = DT_CENTER;
    TLabel& version = AddLabel("Version 4.0", 0, 440, 876, 20, 13, fsBold, RGB(190, 210, 240));
    version.Alignment = DT_CENTER;
    TLabel& loading = AddLabel("Loading...", 0, 470, 876, 20, 12, fsNormal, RGB(150, 175, 215));
    loading.Alignment = DT_CENTER;
    // The first tick ends the picture's time; with no time at all only the
    // work keeps it.
    timeUp_ = milliseconds_ <= 0;
    if (!timeUp_) SetTimer(Handle(), kCloseTimer, static_cast<UINT>(milliseconds_), nullptr);
    // Posted rather than sent, so Create returns first and the work runs from the message loop.
    PostMessageA(Handle(), WM_SPLASHWORK, 0, 0);
}

void TSplashForm::PaintBackground(HDC dc, const RECT& client) {
    FillVerticalGradient(dc, client, RGB(0x0F, 0x25, 0x47), RGB(0x2F, 0x6F, 0xD0));
    // A light band behind the title, and the shield mark above it.
    RECT band{0, 330, client.right, 332};
    FillRect(dc, &band, UniqueBrush(CreateSolidBrush(RGB(120, 160, 225))).get());
    // Centred across the client width: at 876 pixels the left edge is (876 - 96) / 2 = 390.
    if (logo_.get()) DrawIconEx(dc, (client.right - 96) / 2, 70, logo_.get(), 96, 96, 0, nullptr, DI_NORMAL);
}

LRESULT TSplashForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_TIMER:
            if (wParam == kCloseTimer) {
                // A Win32 timer repeats until killed, and one tick is enough.
                KillTimer(Handle(), kCloseTimer);
                timeUp_ = true;
                // A tick can arrive during the work if Work pumps messages; closing is then left
                // to the work's end.
                if (!working_) Close();
                return 0;
            }
            break;
        case WM_SPLASHWORK:
            working_ = true;
            if (Work) Work();
            working_ = false;
            if (timeUp_) Close();
            return 0;
        case WM_SETCURSOR:
            SetCursor(LoadCursor(nullptr, IDC_WAIT));
            // TRUE keeps default handling from replacing the wait cursor.
            return TRUE;
    }
    return TForm::HandleMessage(msg, wParam, lParam);
}

}  // namespace tw
