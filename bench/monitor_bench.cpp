// Prints the time of one memory monitor pass with about a hundred running
// processes, and how it divides into the snapshot, the lookups and the
// view. Windows only; scripts/bench.sh runs it under Wine.
#include "app/MainForm.h"
#include "base/Text.h"
#include "monitor/ProcessImages.h"
#include "refdb/Lookup.h"
#include "ui/Application.h"
#include "win/ProgramDir.h"
#include "resource.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

class NoDialogs : public tw::Dialogs {
public:
    int Show(HWND, const std::string&, const std::string&, UINT) override { return IDNO; }
};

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
    std::printf("running images listed: %zu (%d test pests started)\n", images, pests);
    std::printf("one monitor pass:  %8.1f ms (mean of %d)\n", pass / rounds, rounds);
    std::printf("  snapshot:        %8.1f ms\n", snapshot / rounds);
    std::printf("  lookups:         %8.1f ms\n", lookups / rounds);
    std::printf("  view:            %8.1f ms\n", view / rounds);
    form.Monitor().DisableMonitor();

    for (HANDLE h : started) {
        TerminateProcess(h, 0);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
    }
    for (int i = 0; i < pests; ++i) DeleteFileA((dir + "Pest" + std::to_string(i) + ".exe").c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
