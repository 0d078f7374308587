/*
 * Starts the program as a separate process and follows it from outside by polling for its visible
 * windows. Each step is tried only when the one before it succeeded, and the clock readings
 * between steps become the result. A process still running at the end is terminated, so that runs
 * can follow one another.
 */
#include "ProgramRun.h"

#include <algorithm>
#include <chrono>

namespace twbench {

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Carries the wanted process, class and caption into the enumeration callback through its LPARAM,
// and the matching window back out.
struct Search {
    DWORD pid;
    const char* className;
    const char* caption;
    HWND found;
};

// TRUE asks EnumWindows for the next window and FALSE stops it, so the first match is the one
// kept.
BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner != s->pid || !IsWindowVisible(hwnd)) return TRUE;
    char cls[64] = {}, text[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, text, sizeof text);
    if (lstrcmpA(cls, s->className) || lstrcmpA(text, s->caption)) return TRUE;
    s->found = hwnd;
    return FALSE;
}

// A visible top-level window of the process, of the class and caption given.
HWND FindShown(DWORD pid, const char* className, const char* caption) {
    Search search{pid, className, caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits, looking every millisecond or two, until found() gives a window.
template <typename Found>
HWND WaitFor(Found found, DWORD timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        if (HWND h = found()) return h;
        Sleep(1);
    }
    return nullptr;
}

}  // namespace

bool RunProgram(const std::string& folder, ProgramRun& result, DWORD exitWaitMs) {
    std::string command = "\"" + folder + "Tarnwick.exe\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const auto launched = Clock::now();
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    const DWORD pid = pi.dwProcessId;
    bool ok = false;
    // The splash is the first window the program shows, captioned "Tarnwick".
    if (HWND splash = WaitFor([&] { return FindShown(pid, "TwWindow", "Tarnwick"); }, 60000)) {
        const auto shown = Clock::now();
        // The test is turned round: a visible splash gives nullptr and keeps the wait going, a
        // hidden or destroyed one gives its old handle and ends it.
        WaitFor([&] { return IsWindowVisible(splash) ? nullptr : splash; }, 60000);
        const auto closed = Clock::now();
        if (HWND question = WaitFor([&] { return FindShown(pid, "#32770", "Update"); }, 120000)) {
            const auto asked = Clock::now();
            // Leaves toExit at 0 until the close is timed. A run that never reaches the question
            // leaves result untouched.
            result = {Ms(launched, shown), Ms(shown, closed), Ms(closed, asked)};
            // No update; then the main window shows, and is closed.
            PostMessageA(question, WM_COMMAND, IDNO, 0);
            // Splash and main window share class and caption, so this search is sound only after
            // the splash has gone.
            if (HWND main = WaitFor([&] { return FindShown(pid, "TwWindow", "Tarnwick"); }, 10000)) {
                const auto closing = Clock::now();
                PostMessageA(main, WM_CLOSE, 0, 0);
                ok = WaitForSingleObject(pi.hProcess, exitWaitMs) == WAIT_OBJECT_0;
                result.toExit = Ms(closing, Clock::now());
            }
        }
    }
    // A wait of 0 only asks whether the process has ended.
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    return ok;
}

void MakeProgramFolder(const std::string& folder, const std::string& bin) {
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFileA((bin + "Tarnwick.exe").c_str(), (folder + "Tarnwick.exe").c_str(), FALSE);
    DeleteFileA((folder + "Tarnwick.ini").c_str());
}

Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    // An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
    return {values.front(), values[values.size() / 2], values.back()};
}

}  // namespace twbench
