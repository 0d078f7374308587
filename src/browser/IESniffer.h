#pragma once
// The browser-window component: every MonitorInterval milliseconds it lists
// the shell's browser windows, attaches to each new one and lets go of the
// ones that closed, and forwards two of their events. Everything runs on
// the UI thread: the poll is a timer of a hidden window of its own, and the
// browsers' events arrive through COM calls that the message loop delivers.
// A failure inside a reaction is caught here and not shown.

#include "win/Com.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct IWebBrowser2;
struct IShellWindows;

namespace tw {

class BrowserEventSink;  // one browser window's events

class TIESniffer {
public:
    TIESniffer();
    ~TIESniffer();
    TIESniffer(const TIESniffer&) = delete;
    TIESniffer& operator=(const TIESniffer&) = delete;

    UINT MonitorInterval = 2000;
    // Starts or stops the poll; stopping lets go of every window.
    void SetActive(bool active);
    bool Active() const { return active_; }

    // A page or the user asks the window for a new window; cancel = true
    // refuses it. pDisp is left alone.
    std::function<void(const std::string& url, IWebBrowser2* browser, bool& cancel)> OnWBNewWindow2;
    // A document of the window (the page or one of its frames) has loaded.
    std::function<void(const std::string& url, IWebBrowser2* browser)> OnWBDocumentComplete;

    // One poll, now. Also what the timer runs.
    void Poll();
    // Watches a window the poll found, unless it is watched already.
    void Attach(IWebBrowser2* browser);
    // What the last poll found, for tests.
    bool ShellWindowsFound() const { return shellWindowsFound_; }
    size_t AttachedCount() const { return sinks_.size(); }

private:
    friend class BrowserEventSink;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Detach(BrowserEventSink* sink);
    void DetachAll();

    ComApartment apartment_;
    HWND window_ = nullptr;
    bool active_ = false;
    bool shellWindowsFound_ = false;
    bool polling_ = false;
    std::vector<BrowserEventSink*> sinks_;  // one reference each
};

}  // namespace tw
