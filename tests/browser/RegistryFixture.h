#pragma once
// For tests of the registry monitors: a window on the test's thread that
// records what the monitors send, and small registry helpers.

#include "win/Messages.h"

#include <windows.h>
#include <shlwapi.h>

#include <functional>
#include <string>
#include <vector>

namespace twtest {

struct Report {
    WPARAM root;
    std::string key;
};

// A hidden window that records every WM_REGMONITORCHANGE. Messages reach
// it only while the test pumps (Pump), as they reach the main window only
// while the UI thread looks at its queue.
class ReportWindow {
public:
    ReportWindow() {
        static const char kClass[] = "TwTestReports";
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ReportWindow() { DestroyWindow(hwnd); }

    // Handles messages for ms milliseconds.
    static void Pump(DWORD ms) {
        const DWORD start = GetTickCount();
        do {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        } while (GetTickCount() - start < ms);
    }
    // Pumps until pred holds or ms have passed.
    static bool PumpUntil(const std::function<bool()>& pred, DWORD ms) {
        const DWORD start = GetTickCount();
        while (!pred()) {
            if (GetTickCount() - start > ms) return false;
            Pump(10);
        }
        return true;
    }

    HWND hwnd = nullptr;
    std::vector<Report> reports;
    std::function<void()> onReport;  // runs inside the handling

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == tw::WM_REGMONITORCHANGE) {
            auto* self = reinterpret_cast<ReportWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
            if (self) {
                self->reports.push_back({wParam, reinterpret_cast<const char*>(lParam)});
                if (self->onReport) self->onReport();
            }
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
};

// Values under HKEY_CURRENT_USER.
inline bool SetText(const std::string& key, const char* name, const std::string& text) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr))
        return false;
    const LONG r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                  static_cast<DWORD>(text.size() + 1));
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

inline bool SetNumber(const std::string& key, const char* name, DWORD value) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr))
        return false;
    const LONG r = RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

// The value's text, "<none>" when missing, "<type N>" when not text.
inline std::string GetText(const std::string& key, const char* name) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &h)) return "<none>";
    char text[2048] = "";
    DWORD size = sizeof text - 1, type = 0;
    const LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS) return "<none>";
    if (type != REG_SZ) return "<type " + std::to_string(type) + ">";
    return text;
}

// The number, or -1 when missing or not a number.
inline long GetNumber(const std::string& key, const char* name) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &h)) return -1;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(h);
    return r == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long>(value) : -1;
}

}  // namespace twtest
