// Saves a picture of every page of the main window (the System check's
// with a table of entries), the splash, the About box and the update
// dialog, as a user sees them: scripts/screenshots.sh runs it under Wine
// on a virtual display and turns the files into PNGs.
#include "app/AboutForm.h"
#include "app/MainForm.h"
#include "app/SplashForm.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "history/History.h"
#include "refdb/DatabaseVersion.h"
#include "scan/ScanDriver.h"
#include "ui/Application.h"
#include "ui/HintWindow.h"
#include "update/UpdateForm.h"
#include "sys/OptionalEntry.h"
#include "win/ProgramDir.h"
#include "resource.h"

#include <windows.h>
#include <commctrl.h>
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
    SetWindowPos(form.Handle(), nullptr, 10, 10, 1000, 700, SWP_NOZORDER);
    SaveWindow(form.Handle(), "6-scanned-large");
    SetWindowPos(form.Handle(), nullptr, 0, 0, 642, 460, SWP_NOMOVE | SWP_NOZORDER);
    scan.btnStopClick();
    SaveWindow(form.Handle(), "7-report");
    // Repair, as the button does: the Status page with the new figures,
    // and the quarantine holding the file and the cookie.
    SendMessageA(form.ReportPage->btnRepair->Handle(), BM_CLICK, 0, 0);
    SaveWindow(form.Handle(), "0-status-after-repair");
    form.btnQuarantineClick();
    form.QuarantinePage->Quarantine->Select(1);  // its date and size said beneath
    SaveWindow(form.Handle(), "3-quarantine-after-repair");
    // Larger, as a user drags it: the last column takes the room.
    RECT frame;
    GetWindowRect(form.Handle(), &frame);
    SetWindowPos(form.Handle(), nullptr, 10, 10, 1000, 700, SWP_NOZORDER);
    SaveWindow(form.Handle(), "3-quarantine-large");
    SetWindowPos(form.Handle(), nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER);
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

// A complete scan half-way through its files, measured against a last
// complete scan that walked twice the files this prefix holds: a first
// complete scan counts them, and a timer, which fires inside the scan's own
// message processing, takes the picture once a third of them are walked,
// when the page has been drawn (at most ten times a second) once more.
HWND g_shotWindow = nullptr;
tw::TMainForm* g_shotForm = nullptr;
int32_t g_shotAfter = 0;  // files walked
bool g_shotTaken = false;

void CALLBACK MidwayShot(HWND, UINT, UINT_PTR, DWORD) {
    tw::TScanDriver& scan = g_shotForm->Scan();
    if (g_shotTaken || scan.Phase() != tw::ScanPhase::Files || scan.Counters().FilesWalked < g_shotAfter) return;
    g_shotTaken = true;
    Sleep(150);
    scan.ProcessMessages();
    SaveWindow(g_shotWindow, "6-scanning-complete");
}

void CompleteScanShot(tw::TMainForm& form) {
    tw::TScanDriver& scan = form.Scan();
    form.ScanBtnClick();
    SendMessageA(form.ScanNowPage->chkComplete->Handle(), BM_CLICK, 0, 0);
    SendMessageA(form.ScanNowPage->chkRegScan->Handle(), BM_CLICK, 0, 0);  // off
    scan.btnNextClick();
    form.Options().Stats.CompleteScanFiles = 2 * scan.Counters().FilesWalked;
    g_shotAfter = scan.Counters().FilesWalked / 3;
    scan.btnStopClick();  // Finish, or Report
    scan.EndReview();
    g_shotWindow = form.Handle();
    g_shotForm = &form;
    const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, MidwayShot);
    form.ScanBtnClick();
    scan.btnNextClick();
    KillTimer(nullptr, timer);
    scan.btnStopClick();
    scan.EndReview();
    SendMessageA(form.ScanNowPage->chkRegScan->Handle(), BM_CLICK, 0, 0);  // on again
    SendMessageA(form.ScanNowPage->chkQuick->Handle(), BM_CLICK, 0, 0);
}

// The System check page with a table of entries the check could list: a
// known pest behind a Run value, a new and a changed entry, a value of
// 2,000 characters, names in Cyrillic and Japanese, a Winsock provider
// that is listed only. Taken at the window's size, with the long value
// selected, and larger; and before them, what the check lists here.
void CheckShots(tw::TMainForm& form) {
    struct Row {
        tw::TCheckGroup group;
        const char* key;
        const char* name;
        std::string data;
        const char* starts;
        tw::TTargetState state;
        const char* maker;
        tw::TCheckVerdict verdict;
        const char* pest;
    };
    const char* run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const Row rows[] = {
        {tw::TCheckGroup::Run, run, "SysUpdate", "C:\\WINDOWS\\sysupd.exe /min", "C:\\WINDOWS\\sysupd.exe",
         tw::TTargetState::Found, "Bargain Bar Ltd", tw::TCheckVerdict::KnownPest, "Bargain Bar pop-up loader"},
        {tw::TCheckGroup::Run, run, "\xD0\x9E\xD0\xB1\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5",
         "C:\\Program Files\\Obnova\\obnova.exe", "C:\\Program Files\\Obnova\\obnova.exe",
         tw::TTargetState::Missing, "", tw::TCheckVerdict::New, ""},
        {tw::TCheckGroup::Run, run, "\xE6\x9B\xB4\xE6\x96\xB0\xE3\x83\x81\xE3\x82\xA7\xE3\x83\x83\xE3\x82\xAF",
         "kousin.exe -check", "kousin.exe", tw::TTargetState::Unresolved, "", tw::TCheckVerdict::None, ""},
        {tw::TCheckGroup::Services, "System\\CurrentControlSet\\Services\\LongOne", "ImagePath",
         "C:\\long\\" + std::string(1990, 'a'), "", tw::TTargetState::Empty, "", tw::TCheckVerdict::None, ""},
        {tw::TCheckGroup::BrowserPages, "Software\\Microsoft\\Internet Explorer\\Main", "Start Page",
         "http://search.bargain-bar.example/start", "", tw::TTargetState::Empty, "", tw::TCheckVerdict::Changed, ""},
        {tw::TCheckGroup::Winsock, "System\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9"
         "\\Catalog_Entries\\000000000001", "MSAFD Tcpip [TCP/IP]", "%SystemRoot%\\system32\\mswsock.dll",
         "C:\\WINDOWS\\system32\\mswsock.dll", tw::TTargetState::Found, "Microsoft Corporation",
         tw::TCheckVerdict::None, ""},
    };
    std::vector<tw::TCheckEntry> entries;
    for (const Row& r : rows) {
        tw::TCheckEntry e;
        e.group = r.group;
        e.rootName = r.group == tw::TCheckGroup::Run ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
        e.keyPath = r.key;
        e.valueName = r.name;
        e.name = r.name;
        e.data = r.data;
        e.target.file = r.starts;
        e.target.state = r.state;
        e.maker = r.maker;
        e.verdict = r.verdict;
        e.pest = r.pest;
        e.fix = r.group == tw::TCheckGroup::Winsock ? tw::TCheckFix::None : tw::TCheckFix::Remove;
        if (r.group == tw::TCheckGroup::Winsock) e.note = "A wrong fix would cut the machine off the network.";
        entries.push_back(e);
    }
    // What the check lists of the shots' own prefix, first.
    form.CheckBtnClick();
    SaveWindow(form.Handle(), "10-check-this-system");
    form.Check().ShowEntries(entries);
    SaveWindow(form.Handle(), "10-check");
    // The long value's row: the fourth entry, under the second band.
    tw::TListView& list = *form.CheckPage->CheckList;
    ListView_SetItemState(list.Handle(), -1, 0, LVIS_SELECTED);
    list.Select(5);
    SaveWindow(form.Handle(), "10-check-long-value");
    SetWindowPos(form.Handle(), nullptr, 10, 10, 1000, 700, SWP_NOZORDER);
    SaveWindow(form.Handle(), "10-check-large");
    SetWindowPos(form.Handle(), nullptr, 0, 0, 642, 460, SWP_NOMOVE | SWP_NOZORDER);
}

std::string g_boxShot;

BOOL CALLBACK FindBox(HWND w, LPARAM found) {
    char name[16] = "";
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) != "#32770" || !IsWindowVisible(w)) return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
}

// The box of this thread that is up, saved as the system drew it, and
// answered No.
void CALLBACK ShootBox(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (!box || g_boxShot.empty()) return;
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT r;
    GetWindowRect(box, &r);
    SaveScreen(r, g_boxShot);
    g_boxShot.clear();
    PostMessageA(box, WM_COMMAND, IDNO, 0);
}

// Answers every message box with No, so start-up runs through; the box
// named for a picture is shown as the system shows it first.
class NoDialogs : public tw::Dialogs {
public:
    std::string shoot;  // the next box's picture
    int Show(HWND owner, const std::string& text, const std::string& caption, UINT flags) override {
        if (shoot.empty()) return IDNO;
        g_boxShot = shoot;
        shoot.clear();
        const UINT_PTR timer = SetTimer(nullptr, 0, 700, ShootBox);
        const int answer = tw::Dialogs::Show(owner, text, caption, flags);
        KillTimer(nullptr, timer);
        return answer;
    }
};

}  // namespace

// The Settings page with the longest schedule there is, at the design size
// and larger, and the dialog that sets it. The shots' own prefix keeps the
// task; it is deleted again at the end.
void ScheduleShots(tw::TMainForm& form) {
    tw::TScanSchedule longest;
    longest.repeat = tw::TScanSchedule::Weekly;
    longest.day = 3;
    longest.complete = longest.repair = true;
    form.ScheduledScan().Apply(longest);
    form.btnSettingsClick();
    SaveWindow(form.Handle(), "4-settings-scheduled");
    SetWindowPos(form.Handle(), nullptr, 10, 10, 1000, 700, SWP_NOZORDER);
    SaveWindow(form.Handle(), "4-settings-large");
    SetWindowPos(form.Handle(), nullptr, 0, 0, 642, 460, SWP_NOMOVE | SWP_NOZORDER);
    tw::Application().OnModalShow = [](tw::TForm& f) { SaveWindow(f.Handle(), "4-schedule"); f.Close(); };
    form.ScheduledScan().btnScheduleClick();
    tw::Application().OnModalShow = nullptr;
    form.ScheduledScan().Apply(tw::TScanSchedule());
}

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
    // The Terminate question over the longest path the list shows.
    {
        tw::TListView& list = *form.MonitorPage->ProcessList;
        int longest = 0;
        for (int r = 1; r < list.Count(); ++r)
            if (list.ItemText(r, 0).size() > list.ItemText(longest, 0).size()) longest = r;
        form.Notebook.SetPageIndex(tw::TMainForm::pgActiveMonitoring);
        list.Select(longest);
        dialogs.shoot = "2-monitor-terminate";
        form.Monitor().btnTerminateClick();
    }
    ScanShots(form);
    CompleteScanShot(form);
    // The History page, with a day's worth of what a user would find there.
    {
        const std::string dir = tw::ProgramDirectoryOfExe();
        tw::RemoveFile(dir + tw::kHistoryFileName);
        const std::string pest = "C:\\Program Files\\Common Files\\Tarnwick Test\\TestPest.exe";
        tw::RecordHistory(dir, tw::history::kDatabaseInstalled,
                          "version 2026122000, released 12/20/2026, replacing version 2026121900, released 12/19/2026");
        tw::RecordHistory(dir, tw::history::kProcessEnded, pest + " (Tarnwick Test Pest process)");
        tw::RecordHistory(dir, tw::history::kStartPagePutBack,
                          "\"about:blank\" in place of \"http://search.example/?from=toolbar\"");
        tw::RecordHistory(dir, tw::history::kRepair,
                          "1 process(es) ended. 2 file(s) moved into quarantine. 1 registry key(s) saved into "
                          "quarantine and deleted.");
        tw::RecordHistory(dir, tw::history::kRestored, "the file \"" + pest + "\"");
        tw::RecordHistory(dir, tw::history::kEmptied, "3 object(s) deleted.");
        form.lblHistoryClick();
        form.HistoryPage->HistoryList->Select(2);  // the repair, its details whole beneath
        SaveWindow(form.Handle(), "11-history");
        form.StatusBtnClick();
    }
    CheckShots(form);
    ScheduleShots(form);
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
