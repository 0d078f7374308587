// The real Tarnwick.exe, started as a user starts it from a folder of its
// own: the splash, the update question (answered No), the main window.
#include "UiTestSupport.h"

#include "win/Handle.h"

namespace twtest {
namespace {

HWND WaitForWindow(const char* className, const char* caption, DWORD processId, int seconds) {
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

TEST(EndToEnd, StartsShowsTheMainWindowAndCloses) {
    TempDir program;
    const std::string bin = UiTest::BuildBin();
    for (const char* name : {"Tarnwick.exe", "Reference.dat"})
        ASSERT_TRUE(CopyFileA((bin + name).c_str(), program.Path(name).c_str(), FALSE)) << name;

    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + program.Path("Tarnwick.exe") + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               program.Dir().c_str(), &si, &pi));
    tw::UniqueHandle process(pi.hProcess), thread(pi.hThread);

    // The question comes after the three-second splash.
    HWND question = WaitForWindow("#32770", "Update", pi.dwProcessId, 20);
    ASSERT_TRUE(question) << "the update question did not appear";
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "TwWindow", "Tarnwick") != nullptr &&
                  IsWindowVisible(FindWindowExA(nullptr, nullptr, "TwWindow", "Tarnwick")),
              false)
        << "the main window shows only after the question";
    PostMessageA(question, WM_COMMAND, IDNO, 0);

    HWND main = WaitForWindow("TwWindow", "Tarnwick", pi.dwProcessId, 10);
    ASSERT_TRUE(main) << "the main window did not appear";
    char caption[64] = "";
    GetWindowTextA(main, caption, sizeof caption);
    EXPECT_STREQ(caption, "Tarnwick");

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0) << "the program did not end";
    DWORD code = 1;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace twtest
