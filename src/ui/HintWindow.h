#pragma once
// The application's hint: a small popup window of its own class, shown
// when the mouse has rested on a control with a hint for the system's
// usual delay, and hidden when the mouse leaves the control or clicks. A
// rounded rectangle with a 2-pixel shadow and no tail, the text centred.
// Containers drive it; there is one for the whole program.

#include "ui/Window.h"

#include <string>

namespace tw {

extern const char kHintWindowClass[];

class THintWindow : public TWindow {
public:
    // The mouse has come to rest on a control with this hint.
    void Activate(const std::string& hint);
    // Hides the hint, or keeps a pending one from appearing.
    void Cancel();

    static constexpr int kShadow = 2;
    static constexpr int kRadius = 10;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowAtCursor();
    void Paint();
    std::string pending_;
};

THintWindow& HintWindow();

}  // namespace tw
