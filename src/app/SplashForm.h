#pragma once
// The start-up picture: borderless, centred, the hourglass over it, closed
// by its own timer.

#include "ui/Container.h"

namespace tw {

class TSplashForm : public TForm {
public:
    explicit TSplashForm(int milliseconds) : milliseconds_(milliseconds) {}
    void Create(HWND owner);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PaintBackground(HDC dc, const RECT& client) override;

private:
    int milliseconds_;
    UniqueIcon logo_;
};

}  // namespace tw
