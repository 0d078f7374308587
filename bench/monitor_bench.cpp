// Prints the time of one memory monitor pass with about a hundred running
// processes against its floor, the bare process calls the pass makes (in
// paired rounds), and how it divides into the snapshot, the lookups and
// the view; and the snapshot on each of its two paths against its floor,
// a bare loop of the same system calls over the same processes. A floor
// makes no call the program does not: where the program asks for the
// image's name in Unicode, so does the floor. Windows only;
// scripts/bench.sh runs it under Wine.
#include "app/MainForm.h"
#include "base/Text.h"
#include "engine/EnumProcs.h"
#include "engine/ProcessImages.h"
#include "refdb/Lookup.h"
#include "ui/Application.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"
#include "ProgramRun.h"
#include "win/ProgramDir.h"
#include "resource.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

class NoDialogs : public tw::Dialogs {
public:
    int Show(HWND, const std::string&, const std::string&, UINT) override { return IDNO; }
};

// The floor of the process status library's snapshot: the list of
// identifiers, and for each process one open, its first module with the
// module count, that module's file name, and the close.
class BarePsapi {
public:
    BarePsapi() {
        HMODULE psapi = LoadLibraryA("PSAPI.dll");
        enumProcesses_ = tw::SystemEntry<EnumProcessesFn>(psapi, "EnumProcesses");
        enumModules_ = tw::SystemEntry<EnumModulesFn>(psapi, "EnumProcessModules");
        fileName_ = tw::SystemEntry<FileNameFn>(psapi, "GetModuleFileNameExA");
        // The program's call where it has it (TProcess's image path).
        if (tw::PathsAreUtf8()) fileNameW_ = tw::SystemEntry<FileNameWFn>(psapi, "GetModuleFileNameExW");
    }
    size_t Run() const {
        std::vector<DWORD> ids(1025);
        DWORD bytes = 0;
        enumProcesses_(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes);
        size_t named = 0;
        for (size_t i = 0; i < bytes / sizeof(DWORD); ++i) {
            HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
            if (!h) continue;
            HMODULE first = nullptr;
            DWORD needed = 0;
            char path[262];
            wchar_t wide[262];
            if (enumModules_(h, &first, sizeof first, &needed) &&
                (fileNameW_ ? fileNameW_(h, first, wide, 262) : fileName_(h, first, path, sizeof path)) > 0)
                ++named;
            CloseHandle(h);
        }
        return named;
    }

private:
    using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
    using EnumModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
    using FileNameFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
    using FileNameWFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPWSTR, DWORD);
    EnumProcessesFn enumProcesses_;
    EnumModulesFn enumModules_;
    FileNameFn fileName_;
    FileNameWFn fileNameW_ = nullptr;
};

// The floor of the ToolHelp snapshot: the process records, and for each
// process one open and its first module record.
size_t BareToolHelp() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    size_t named = 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32First(snap, &entry); ok; ok = Process32Next(snap, &entry)) {
        HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
        if (!h) continue;
        HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, entry.th32ProcessID);
        MODULEENTRY32 module{};
        module.dwSize = sizeof module;
        if (modules != INVALID_HANDLE_VALUE) {
            if (Module32First(modules, &module)) ++named;
            CloseHandle(modules);
        }
        CloseHandle(h);
    }
    CloseHandle(snap);
    return named;
}


// The snapshot on one path against its bare loop, taken in turns, each
// first every other round, so that both meet the same machine.
void CompareWithFloor(const char* name, DWORD platform, const std::function<size_t()>& bare) {
    tw::ChooseProcessPlatform(platform);
    const int rounds = 15;
    std::vector<double> ours, floor;
    size_t listed = 0, named = 0;
    auto snapshot = [&] {
        const auto t0 = Clock::now();
        {
            const tw::TProcessList list;
            listed = static_cast<size_t>(list.Count());
        }
        ours.push_back(Ms(t0));
    };
    auto loop = [&] {
        const auto t0 = Clock::now();
        named = bare();
        floor.push_back(Ms(t0));
    };
    twbench::InTurns(rounds, snapshot, loop);
    tw::ChooseProcessPlatform(std::nullopt);
    // The best of each: what the machine's other work did not slow down.
    const double a = *std::min_element(ours.begin(), ours.end()), b = *std::min_element(floor.begin(), floor.end());
    std::printf("%s: snapshot %7.1f ms (%zu processes), bare calls %7.1f ms (%zu), ratio %.2f (best of %d)\n",
                name, a, listed, b, named, a / b, rounds);
}

}  // namespace

int main() {
    const std::string bin = tw::ProgramDirectoryOfExe();
    tw::InitializeUi(GetModuleHandleA(nullptr));
    NoDialogs dialogs;
    tw::Application().SetDialogs(&dialogs);

    // Copies of the test pest under distinct names, so every one is a row.
    const int pests = 90;
    std::vector<HANDLE> started;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string dir = std::string(temp) + "tarnwick-bench\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    for (int i = 0; i < pests; ++i) {
        const std::string exe = dir + "Pest" + std::to_string(i) + ".exe";
        CopyFileA((bin + "TestPest.exe").c_str(), exe.c_str(), FALSE);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string command = "\"" + exe + "\"";
        if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            started.push_back(pi.hProcess);
        }
    }
    Sleep(3000);

    tw::MainFormOptions options;
    options.programDir = bin;
    options.splashMilliseconds = 0;
    options.endsProgram = false;
    tw::TMainForm form(options);
    form.Create();
    form.Show();
    form.SettingsPage->chkAutoTerminate->SetChecked(false);

    const int rounds = 5;
    double snapshot = 0, lookups = 0, view = 0, pass = 0;
    size_t images = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        std::vector<std::string> list;
        tw::ListRunningImages(list);
        snapshot += Ms(t0);
        images = list.size();

        const tw::SignatureLookup lookup(form.Database(), tw::PlatformFileProbe(),
                                         [] { tw::Application().ProcessMessages(); });
        t0 = Clock::now();
        for (const std::string& p : list)
            lookup.MatchFile(p, p.substr(p.find_last_of('\\') + 1), form.Database().ProcessTable.Keys);
        lookups += Ms(t0);

        tw::TListView& lv = *form.MonitorPage->ProcessList;
        t0 = Clock::now();
        lv.BeginUpdate();
        lv.Clear();
        for (const std::string& p : list) lv.AddRowSorted(p, {"No"});
        lv.EndUpdate();
        view += Ms(t0);

        t0 = Clock::now();
        form.Monitor().RunMonitorPass();
        pass += Ms(t0);
    }
    // The whole pass against the bare process calls it makes, in turns.
    const BarePsapi psapi;
    std::vector<double> passRatio, passMs, floorMs;
    twbench::InTurns(
        15,
        [&] {
            const auto t0 = Clock::now();
            form.Monitor().RunMonitorPass();
            passMs.push_back(Ms(t0));
        },
        [&] {
            const auto t0 = Clock::now();
            psapi.Run();
            floorMs.push_back(Ms(t0));
        });
    for (size_t i = 0; i < passMs.size(); ++i) passRatio.push_back(passMs[i] / floorMs[i]);
    const twbench::Spread pa = twbench::SpreadOf(passMs), fl = twbench::SpreadOf(floorMs),
                          ra = twbench::SpreadOf(passRatio);
    std::printf("the pass against the bare process calls it makes (15 paired rounds):\n");
    std::printf("  one monitor pass        min %7.1f ms, median %7.1f ms, max %7.1f ms\n", pa.min, pa.median, pa.max);
    std::printf("  floor: the bare calls   min %7.1f ms, median %7.1f ms, max %7.1f ms\n", fl.min, fl.median, fl.max);
    std::printf("  pass / floor            min %7.2fx,   median %7.2fx,   max %7.2fx (no goal set)\n", ra.min,
                ra.median, ra.max);
    std::printf("running images listed: %zu (%d test pests started)\n", images, pests);
    std::printf("one monitor pass:  %8.1f ms (mean of %d)\n", pass / rounds, rounds);
    std::printf("  snapshot:        %8.1f ms\n", snapshot / rounds);
    std::printf("  lookups:         %8.1f ms\n", lookups / rounds);
    std::printf("  view:            %8.1f ms\n", view / rounds);
    form.Monitor().DisableMonitor();

    CompareWithFloor("process status library", VER_PLATFORM_WIN32_NT, [&] { return psapi.Run(); });
    CompareWithFloor("ToolHelp              ", VER_PLATFORM_WIN32_WINDOWS, BareToolHelp);

    for (HANDLE h : started) {
        TerminateProcess(h, 0);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
    }
    for (int i = 0; i < pests; ++i) DeleteFileA((dir + "Pest" + std::to_string(i) + ".exe").c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
