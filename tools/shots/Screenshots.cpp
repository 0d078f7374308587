// Saves a picture of every page of the main window, the splash, the About
// box and the update dialog, as a user sees them: scripts/screenshots.sh
// runs it under Wine on a virtual display and turns the files into PNGs.
#include "app/AboutForm.h"
#include "app/MainForm.h"
#include "app/SplashForm.h"
#include "base/Locale.h"
#include "refdb/DatabaseVersion.h"
#include "scan/ScanDriver.h"
#include "ui/Application.h"
#include "ui/HintWindow.h"
#include "update/UpdateForm.h"
#include "sys/OptionalEntry.h"
#include "win/ProgramDir.h"
#include "resource.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string g_out;

void Pump(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        tw::Application().ProcessMessagesNow();
        Sleep(10);
    } while (GetTickCount() < end);
}

void SaveScreen(const RECT& r, const std::string& name) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD stride = static_cast<DWORD>((w * 3 + 3) & ~3);
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi.bmiHeader + stride * h), 0, 0,
                        static_cast<DWORD>(sizeof fh + sizeof bi.bmiHeader)};
    const std::string path = g_out + name + ".bmp";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&fh, sizeof fh, 1, f);
        std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
        std::fwrite(bits, 1, stride * static_cast<DWORD>(h), f);
        std::fclose(f);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    std::printf("saved %s\n", path.c_str());
}

void SaveWindow(HWND hwnd, const std::string& name) {
    Pump(300);
    RECT r;
    GetWindowRect(hwnd, &r);
    SaveScreen(r, name);
}

// The window with the hint of one of its controls, as the mouse that rests
// on the control makes it appear.
void SaveHint(const tw::TContainer& container, const tw::TControl& control, const std::string& name) {
    SetCursorPos(0, 0);
    Pump(600);
    const RECT& c = control.Bounds();
    POINT at{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    ClientToScreen(container.Handle(), &at);
    SetCursorPos(at.x, at.y);
    Pump(static_cast<int>(GetDoubleClickTime()) + 500);
    RECT r, hint;
    GetWindowRect(GetAncestor(container.Handle(), GA_ROOT), &r);
    if (HWND h = FindWindowA(tw::kHintWindowClass, nullptr); h && IsWindowVisible(h)) {
        GetWindowRect(h, &hint);
        UnionRect(&r, &r, &hint);
    }
    SaveScreen(r, name);
}

// A smart scan that finds one thing of every kind: the test pest running,
// a cookie holding the test text, the reserved key under the classes. The
// Scanning page is taken as the registry walk begins and when the scan
// has ended, the Report page with its rows; everything planted goes again.
void ScanShots(tw::TMainForm& form) {
    const std::string bin = tw::ProgramDirectoryOfExe();
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + bin + "TestPest.exe\"";
    const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    if (started) CloseHandle(pi.hThread);
    Sleep(1000);
    char cookies[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_COOKIES | CSIDL_FLAG_CREATE, nullptr, 0, cookies);
    const std::string cookie = std::string(cookies) + "\\user@tarnwick-test.txt";
    if (FILE* f = std::fopen(cookie.c_str(), "wb")) {
        std::fputs("id=1\ntarnwick-test-cookie\n", f);
        std::fclose(f);
    }
    const std::string planted = tw::GetWindowsDir() + "\\TestPest.exe";
    CopyFileA((bin + "TestPest.exe").c_str(), planted.c_str(), FALSE);
    const char* key = "CLSID\\{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}";
    HKEY made = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr);
    if (made) RegCloseKey(made);

    tw::TScanDriver& scan = form.Scan();
    // Taken as the registry walk begins: the walk of a fresh prefix is over
    // in well under a second, too soon for a timer to catch it.
    const HWND window = form.Handle();
    scan.OnPhase = [window](tw::ScanPhase phase) {
        if (phase == tw::ScanPhase::Registry) SaveWindow(window, "6-scanning");
    };
    form.ScanBtnClick();
    SaveWindow(form.Handle(), "1-scan");
    scan.btnNextClick();
    scan.OnPhase = nullptr;
    SaveWindow(form.Handle(), "6-scanned");
    scan.btnStopClick();
    SaveWindow(form.Handle(), "7-report");
    // Repair, as the button does: the Status page with the new figures,
    // and the quarantine holding the file and the cookie.
    SendMessageA(form.ReportPage->btnRepair->Handle(), BM_CLICK, 0, 0);
    SaveWindow(form.Handle(), "0-status-after-repair");
    form.btnQuarantineClick();
    SaveWindow(form.Handle(), "3-quarantine-after-repair");
    // What the repair took goes again, with the program's own Empty.
    tw::TQuarantineStore& store = form.Quarantine().Store();
    std::vector<tw::TQuarantineEntry> held = store.Entries();
    bool indexFailed = false;
    store.Empty(held, indexFailed);

    SHDeleteKeyA(HKEY_CLASSES_ROOT, key);
    DeleteFileA(cookie.c_str());
    DeleteFileA(planted.c_str());
    if (started) {
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
    }
}

// Answers every message box with No, so start-up runs through.
class NoDialogs : public tw::Dialogs {
public:
    int Show(HWND, const std::string&, const std::string&, UINT) override { return IDNO; }
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_out = tw::ProgramDirectoryOfExe() + "shots\\";
    CreateDirectoryA(g_out.c_str(), nullptr);
    tw::TApplication& app = tw::Application();
    app.Icon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN));
    tw::InitializeUi(instance);
    NoDialogs dialogs;
    app.SetDialogs(&dialogs);

    {
        tw::TSplashForm splash(100000);
        splash.Create(nullptr);
        app.OnModalShow = [](tw::TForm& f) { SaveWindow(f.Handle(), "splash"); f.Close(); };
        splash.ShowModal();
    }
    app.OnModalShow = nullptr;

    tw::MainFormOptions options;
    options.programDir = tw::ProgramDirectoryOfExe();
    options.splashMilliseconds = 0;
    options.updateHost = "127.0.0.1:9";
    options.website = "http://www.tarnwick.example/";
    options.endsProgram = false;
    options.watchBrowserWindows = false;
    tw::TMainForm form(options);
    form.Create();
    form.Show();
    // The monitor on, so its page shows the running programs.
    form.SettingsPage->chkAutoTerminate->SetChecked(false);
    form.Monitor().RunMonitorPass();
    form.SettingsPage->chkAutoTerminate->SetChecked(true);
    const char* names[] = {"0-status", "1-scan", "2-monitor", "3-quarantine", "4-settings",
                           "5-details", "6-scanning", "7-report", "8-hijack"};
    for (int i = 0; i < 9; ++i) {
        if (i == 1 || i == 6 || i == 7) continue;  // taken with a scan
        if (i == tw::TMainForm::pgHijack)
            form.HijackBtnClick();  // with its heading
        else
            form.Notebook.SetPageIndex(i);
        SaveWindow(form.Handle(), names[i]);
    }
    ScanShots(form);
    form.StatusBtnClick();
    SaveHint(*form.StatusPage, *form.StatusPage->lblEnableDisable, "hint-two-lines");
    SaveHint(form, *form.btnScan, "hint-toolbar");
    // Drawn as on Windows NT 4.0, which has no MSIMG32: the gradients and
    // the toolbar's pictures in code.
    SetCursorPos(0, 0);
    tw::PretendOldestSystem(true);
    InvalidateRect(form.Handle(), nullptr, TRUE);
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SaveWindow(form.Handle(), "0-status-oldest-system");
    tw::PretendOldestSystem(false);
    SetWindowPos(form.Handle(), nullptr, 10, 10, 1000, 700, SWP_NOZORDER);
    SaveWindow(form.Handle(), "9-status-large");
    SetWindowPos(form.Handle(), nullptr, 0, 0, 642, 460, SWP_NOMOVE | SWP_NOZORDER);
    // The reminder as a database a month old turns it.
    const tw::TDatabaseVersion month = tw::ReadDatabaseVersion("[Version]\nNumber=1\nReleased=2026-11-20\n");
    form.StatusPage->lblFileStatus->SetCaption(tw::AgeWarning(month, tw::EncodeDateTime({2026, 12, 20, 9, 0, 0, 0})));
    form.StatusPage->lblFileStatus->SetColor(tw::clWarning);
    SaveWindow(form.Handle(), "0-status-old-database");

    app.OnModalShow = [](tw::TForm& f) { SaveWindow(f.Handle(), "about"); f.Close(); };
    form.btnInfoClick();
    app.OnModalShow = [](tw::TForm& f) { SaveWindow(f.Handle(), "update"); f.Close(); };
    form.btnUpdateClick();
    return 0;
}
