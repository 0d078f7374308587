// Entry point. For now a plain window that shows what the database load
// reported; the pages of the main window build on it.
#include "base/Failure.h"
#include "refdb/Crypt.h"
#include "refdb/ReferenceDatabase.h"
#include "win/ProgramDir.h"

#include <windows.h>

#include <string>

namespace {

tw::ReferenceDatabase g_database;

std::string JoinLines(const tw::LoadReport& report) {
    std::string text = report.refStatus + "\r\n" + report.fileStatus + "\r\n\r\n";
    for (const std::string& line : report.details) text += line + "\r\n";
    return text;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE: {
            HWND edit = GetDlgItem(hwnd, 1);
            if (edit) MoveWindow(edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "TMainForm";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowA("TMainForm", "Tarnwick", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    HWND edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE |
                              ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0, 0, hwnd,
                              reinterpret_cast<HMENU>(1), instance, nullptr);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), 0);

    tw::LoadReport report;
    try {
        tw::LoadReferenceDatabase(tw::ProgramDirectoryOfExe(), tw::DatabaseKey(), g_database,
                                  report, ProcessMessages);
    } catch (const std::exception& e) {
        MessageBoxA(hwnd, e.what(), "Tarnwall", MB_OK | MB_ICONERROR);
    }
    SetWindowTextA(edit, JoinLines(report).c_str());
    ShowWindow(hwnd, show);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
