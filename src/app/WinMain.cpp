// Entry point: the application object, the main window, the message loop.
#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "BuildSettings.h"
#include "base/CommandWords.h"
#include "ui/Application.h"
#include "win/ProgramArguments.h"
#include "win/ProgramDir.h"
#include "resource.h"

#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // A switch does its work without a window and ends.
    const tw::TCommandLine command = tw::ParseCommandLine(tw::SplitCommandLine(tw::ProgramArguments()));
    if (command.action != tw::TCommandLine::OpenWindow)
        return tw::RunCommandLine(command, tw::ProgramDirectoryOfExe(), TARNWICK_UPDATE_HOST);

    tw::TApplication& app = tw::Application();
    app.Icon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN));
    tw::InitializeUi(instance);
    app.Title = "Tarnwall";
    app.CreateHandle();

    tw::MainFormOptions options;
    options.programDir = tw::ProgramDirectoryOfExe();
    options.updateHost = TARNWICK_UPDATE_HOST;
    options.website = TARNWICK_WEBSITE;
    // The tests that start this program again and again (the kill loops)
    // set this so that each start does not wait out the splash's three
    // seconds; a user's start never has it and shows the splash in full.
    char splash[16];
    const DWORD length = GetEnvironmentVariableA("TARNWICK_SPLASH_MS", splash, sizeof splash);
    if (length > 0 && length < sizeof splash) options.splashMilliseconds = std::atoi(splash);
    tw::TMainForm form(options);
    form.Create();
    form.Show();

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(form.Handle(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
