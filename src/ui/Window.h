#pragma once
// A window object owns one HWND. The object is bound at WM_NCCREATE and
// every message reaches HandleMessage; a failure that escapes a handler is
// caught here, before control returns to the system, and shown in the
// standard error box.

#include <windows.h>

#include <string>

namespace tw {

extern const char kWindowClass[];  // panels, pages and forms

class TWindow {
public:
    TWindow() = default;
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    void SetBounds(int x, int y, int w, int h);
    RECT ClientRect() const;
    std::string Text() const;
    void SetText(const std::string& text);

protected:
    void CreateHandle(DWORD exStyle, const std::string& caption, DWORD style, int x, int y, int w,
                      int h, HWND parent, const char* className = kWindowClass);
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(hwnd_, msg, wParam, lParam);
    }

public:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    HWND hwnd_ = nullptr;
};

}  // namespace tw
