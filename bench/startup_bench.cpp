// Prints how long the real program takes to start, as a user waits for it:
// Tarnwick.exe launched as a process of its own, from a folder with the
// sample database and from one with the large database, timed from the
// launch to the splash, and from the splash's close to the update
// question, which ends the creation steps. The splash's own 3 seconds are
// printed apart, so the start-up without them is plain to see. Windows
// only; scripts/bench.sh runs it under Wine.
#include "LargeDatabase.h"
#include "win/ProgramDir.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Search {
    DWORD pid;
    const char* className;
    const char* caption;
    HWND found;
};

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

struct Start {
    double toSplash = 0, splash = 0, toQuestion = 0;
    double WithoutSplash() const { return toSplash + toQuestion; }
};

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

bool RunOnce(const std::string& folder, Start& result) {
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
        WaitFor([&] { return IsWindowVisible(splash) ? nullptr : splash; }, 60000);
        const auto closed = Clock::now();
        if (HWND question = WaitFor([&] { return FindShown(pid, "#32770", "Update"); }, 120000)) {
            const auto asked = Clock::now();
            result = {Ms(launched, shown), Ms(shown, closed), Ms(closed, asked)};
            ok = true;
            // No update; then the main window shows, and is closed.
            PostMessageA(question, WM_COMMAND, IDNO, 0);
            if (HWND main = WaitFor([&] { return FindShown(pid, "TwWindow", "Tarnwick"); }, 10000))
                PostMessageA(main, WM_CLOSE, 0, 0);
        }
    }
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    return ok;
}

Start Median(std::vector<Start> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Start& a, const Start& b) { return a.WithoutSplash() < b.WithoutSplash(); });
    return runs[runs.size() / 2];
}

void MakeFolder(const std::string& folder, const std::string& bin) {
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFileA((bin + "Tarnwick.exe").c_str(), (folder + "Tarnwick.exe").c_str(), FALSE);
    DeleteFileA((folder + "Tarnwick.ini").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = argc > 1 ? argv[1] : ".";
    if (work.back() != '\\' && work.back() != '/') work += '\\';
    const std::string bin = tw::ProgramDirectoryOfExe();
    const std::string sample = work + "sample\\", large = work + "large\\";
    MakeFolder(sample, bin);
    CopyFileA((bin + "Reference.dat").c_str(), (sample + "Reference.dat").c_str(), FALSE);
    MakeFolder(large, bin);
    std::vector<std::string> names;
    const std::string plain = twbench::MakeDatabaseText(twbench::kFiles, twbench::kRegistry, twbench::kCookies, names);
    twbench::WriteDatabase(large + "Reference.dat", plain);

    // One start first that is not counted: the system's own first-start
    // work is no part of either figure. Then the two in turns, so both
    // meet the same machine.
    const int rounds = 3;
    std::vector<Start> sampleRuns, largeRuns;
    Start run;
    bool ok = RunOnce(sample, run);
    for (int r = 0; ok && r < rounds; ++r) {
        ok = RunOnce(sample, run);
        sampleRuns.push_back(run);
        ok = ok && RunOnce(large, run);
        largeRuns.push_back(run);
    }
    if (!ok) {
        std::printf("the program did not reach its update question\n");
        return 1;
    }
    const Start s = Median(sampleRuns), l = Median(largeRuns);
    std::printf("start-up of Tarnwick.exe, launch to the update question (median of %d)\n", rounds);
    std::printf("                              sample database   large database (%zu bytes)\n", plain.size());
    std::printf("  launch to splash          %12.0f ms %14.0f ms\n", s.toSplash, l.toSplash);
    std::printf("  splash shown              %12.0f ms %14.0f ms\n", s.splash, l.splash);
    std::printf("  splash closed to question %12.0f ms %14.0f ms\n", s.toQuestion, l.toQuestion);
    std::printf("  without the splash        %12.0f ms %14.0f ms\n", s.WithoutSplash(), l.WithoutSplash());
    return 0;
}
