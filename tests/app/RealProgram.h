#pragma once
// The real Tarnwick.exe started as a separate process from a folder of the
// test's own, and found and driven through its windows as a user would.

#include "UiTestSupport.h"

#include "sys/Handle.h"

#include <commctrl.h>

namespace twtest {

// A visible top-level window of the process with the given class and caption.
inline HWND WaitForWindow(const char* className, const char* caption, DWORD processId, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        HWND hwnd = nullptr;
        while ((hwnd = FindWindowExA(nullptr, hwnd, className, caption)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == processId && IsWindowVisible(hwnd)) return hwnd;
        }
        Sleep(50);
    }
    return nullptr;
}

struct ControlSearch {
    const std::string* caption;
    HWND found;
};

// A named CALLBACK, not a lambda: a lambda converts to a pointer without
// the system's calling convention, which i686 refuses.
inline BOOL CALLBACK MatchControlCaption(HWND hwnd, LPARAM p) {
    auto* s = reinterpret_cast<ControlSearch*>(p);
    char text[256] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    if (*s->caption != text) return TRUE;
    s->found = hwnd;
    return FALSE;
}

// A control of the program's window found by its caption.
inline HWND FindControl(HWND top, const std::string& caption) {
    ControlSearch search{&caption, nullptr};
    EnumChildWindows(top, MatchControlCaption, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct ListSearch {
    HWND found;
};

inline BOOL CALLBACK MatchList(HWND hwnd, LPARAM p) {
    char name[64] = "";
    GetClassNameA(hwnd, name, sizeof name);
    if (std::string(name) != "SysListView32") return TRUE;
    reinterpret_cast<ListSearch*>(p)->found = hwnd;
    return FALSE;
}

// The list view on the page of a control of it, whether the page is shown
// or not: a page's list and its buttons, such as Restore or Always ignore.
inline HWND ListBeside(HWND control) {
    ListSearch search{nullptr};
    if (control) EnumChildWindows(GetParent(control), MatchList, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline int RowCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

// A list view item in the program's memory that selects and focuses a
// row, for SelectRow; null when it cannot be made. Made while the program
// surely runs, before a test may kill it: reaching into a process's memory
// while it is killed can wait for ever under Wine. Left for the program's
// end to free.
inline void* SelectingItemIn(DWORD processId) {
    const tw::UniqueHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) return nullptr;
    void* remote = VirtualAllocEx(process.get(), nullptr, sizeof(LVITEMA), MEM_COMMIT, PAGE_READWRITE);
    LVITEMA item{};
    item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
    if (remote && !WriteProcessMemory(process.get(), remote, &item, sizeof item, nullptr)) return nullptr;
    return remote;
}

// Selects a row of a list view in the program's process, as a click would.
inline bool SelectRow(HWND list, void* selectingItem, int row) {
    return selectingItem &&
           SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(selectingItem));
}

// Copies the program and the sample database of this build, with its
// signature, into folder.
inline bool InstallProgram(const TempDir& folder) {
    const std::string bin = UiTest::BuildBin();
    for (const char* name : {"Tarnwick.exe", "Reference.dat", "Reference.dat.sig"})
        if (!CopyFileA((bin + name).c_str(), folder.Path(name).c_str(), FALSE)) return false;
    return true;
}

// Started without the splash's three seconds unless the splash is what a
// test looks at: the program closes it at once when told so through its
// environment.
enum class Splash { Skipped, Shown };

class Program {
public:
    explicit Program(const TempDir& folder, const std::string& arguments = "", Splash splash = Splash::Skipped) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string command = "\"" + folder.Path("Tarnwick.exe") + "\"";
        if (!arguments.empty()) command += " " + arguments;
        // The child copies this process's environment as it is made.
        SetEnvironmentVariableA("TARNWICK_SPLASH_MS", splash == Splash::Skipped ? "0" : nullptr);
        // Under a loaded machine Wine now and then refuses a process at
        // once (seen as a start that fails, never as the program's own
        // fault); a few tries tell that apart from a program that cannot start.
        for (int tries = 0; tries < 5 && !started; ++tries) {
            if (tries > 0) Sleep(200);
            started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     folder.Dir().c_str(), &si, &pi) != FALSE;
            if (!started) startError = GetLastError();
        }
        SetEnvironmentVariableA("TARNWICK_SPLASH_MS", nullptr);
        process.reset(pi.hProcess);
        thread.reset(pi.hThread);
        id = pi.dwProcessId;
    }
    ~Program() { Kill(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Answers the update question with No and waits for the main window.
    HWND MainWindow(bool* questionFirst = nullptr) {
        HWND question = WaitForWindow("#32770", "Update", id, 20);
        if (!question) return nullptr;
        if (questionFirst) {
            HWND early = WaitForWindow(tw::kWindowClass, "Tarnwick", id, 0);
            *questionFirst = early == nullptr;
        }
        PostMessageA(question, WM_COMMAND, IDNO, 0);
        return WaitForWindow(tw::kWindowClass, "Tarnwick", id, 10);
    }
    // Closes the main window and waits for the program to end; its exit
    // code, or 999 when it did not end.
    DWORD Quit(HWND main) {
        PostMessageA(main, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0) return 999;
        DWORD code = 1;
        GetExitCodeProcess(process.get(), &code);
        return code;
    }
    // Waits for the program to end by itself; its exit code, or 999.
    DWORD ExitCode(DWORD ms = 60000) {
        if (WaitForSingleObject(process.get(), ms) != WAIT_OBJECT_0) return 999;
        DWORD code = 1;
        GetExitCodeProcess(process.get(), &code);
        return code;
    }
    // Ends the process at once, as the task manager would; Kill also waits
    // until it is gone.
    void Terminate() {
        if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) TerminateProcess(process.get(), 1);
    }
    void Kill() {
        Terminate();
        if (process) WaitForSingleObject(process.get(), 10000);
    }

    bool started = false;
    DWORD startError = 0;  // of the last try that failed
    DWORD id = 0;
    tw::UniqueHandle process, thread;
};

}  // namespace twtest
