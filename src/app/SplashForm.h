#pragma once
// The start-up picture: borderless, centred, the hourglass over it, closed
// by its own timer. Work given to it runs while it shows (it lets the
// window process messages as it goes, so the picture paints and the timer
// ticks), and the picture stays until both the work and its time are done.

#include "ui/Container.h"

#include <functional>

namespace tw {

class TSplashForm : public TForm {
public:
    explicit TSplashForm(int milliseconds) : milliseconds_(milliseconds) {}
    void Create(HWND owner);

    // Runs once the picture is up; it must not throw.
    std::function<void()> Work;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PaintBackground(HDC dc, const RECT& client) override;

private:
    int milliseconds_;
    bool working_ = false;
    bool timeUp_ = false;
    UniqueIcon logo_;
};

}  // namespace tw
