#pragma once
// A window timer of its owner: ticks arrive as WM_TIMER messages, which the
// owner's window procedure hands to HandleMessage.

#include <windows.h>

#include <functional>

namespace tw {

class TTimer {
public:
    ~TTimer() { Stop(); }
    void Setup(HWND owner, UINT_PTR id) {
        owner_ = owner;
        id_ = id;
    }
    bool Enabled() const { return enabled_; }
    UINT Interval() const { return interval_; }
    // A running timer counts the new interval from now; a stopped one keeps
    // it for its next start.
    void SetInterval(UINT milliseconds) {
        interval_ = milliseconds;
        if (enabled_) SetTimer(owner_, id_, interval_, nullptr);
    }
    void Start() {
        if (owner_) SetTimer(owner_, id_, interval_, nullptr);
        enabled_ = true;
    }
    void Stop() {
        if (enabled_ && owner_) KillTimer(owner_, id_);
        enabled_ = false;
    }
    bool HandleMessage(UINT msg, WPARAM wParam) {
        if (msg != WM_TIMER || wParam != id_) return false;
        if (enabled_ && OnTimer) OnTimer();
        return true;
    }
    std::function<void()> OnTimer;

private:
    HWND owner_ = nullptr;
    UINT_PTR id_ = 0;
    UINT interval_ = 30000;
    bool enabled_ = false;
};

}  // namespace tw
