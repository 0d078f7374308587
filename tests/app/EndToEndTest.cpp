// The real Tarnwick.exe, started as a user starts it from a folder of its
// own: the splash, the update question (answered No), the main window.
#include "RealProgram.h"

#include "base/FileIo.h"
#include "browser/HijackGuard.h"
#include "browser/RegistryFixture.h"

namespace twtest {
namespace {

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InstallProgram(folder)); }
    TempDir folder;
};

TEST_F(EndToEnd, StartsShowsTheMainWindowAndCloses) {
    Program program(folder, "", Splash::Shown);
    ASSERT_TRUE(program.started);
    bool questionFirst = false;
    HWND main = program.MainWindow(&questionFirst);
    ASSERT_TRUE(main) << "the main window did not appear";
    EXPECT_TRUE(questionFirst) << "the main window shows only after the question";
    char caption[64] = "";
    GetWindowTextA(main, caption, sizeof caption);
    EXPECT_STREQ(caption, "Tarnwick");
    // The taskbar button is the application window's, titled Tarnwall.
    HWND app = GetWindow(main, GW_OWNER);
    ASSERT_TRUE(app);
    GetWindowTextA(app, caption, sizeof caption);
    EXPECT_STREQ(caption, "Tarnwall");
    EXPECT_TRUE(IsWindowVisible(app));

    // Minimised to the tray (the option's default): no window, no button;
    // a click on the icon brings both back.
    SendMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_FALSE(IsWindowVisible(app));
    SendMessageA(main, WM_APP + 1, 1, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(IsWindowVisible(app));
    EXPECT_FALSE(IsIconic(app));
    EXPECT_EQ(program.Quit(main), 0u);
}

TEST_F(EndToEnd, OptionsSurviveARestart) {
    {
        Program program(folder);
        HWND main = program.MainWindow();
        ASSERT_TRUE(main);
        for (const char* option : {"Minimize to system tray", "Deep scanning of registry",
                                   "Block popups in Internet Explorer"}) {
            HWND box = FindControl(main, option);
            ASSERT_TRUE(box) << option;
            SendMessageA(box, BM_CLICK, 0, 0);
        }
        ASSERT_EQ(program.Quit(main), 0u);
    }
    const std::string ini = ReadFile(folder.Path("Tarnwick.ini"));
    EXPECT_NE(ini.find("chkMinimize_Checked=False"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[General]"), std::string::npos) << ini;

    Program program(folder);
    HWND main = program.MainWindow();
    ASSERT_TRUE(main);
    struct Want { const char* option; LRESULT state; };
    const Want wants[] = {{"Minimize to system tray", BST_UNCHECKED},
                          {"Deep scanning of registry", BST_UNCHECKED},
                          {"Block popups in Internet Explorer", BST_CHECKED},
                          {"Quarantine objects before removal", BST_CHECKED}};
    for (const Want& w : wants)
        EXPECT_EQ(SendMessageA(FindControl(main, w.option), BM_GETCHECK, 0, 0), w.state) << w.option;
    EXPECT_EQ(program.Quit(main), 0u);
}

// The Empty Quarantine question is owned by the main window, so the system
// brings it up every time; owned by the page (a child window) it once came
// up on some starts and not on others, and the program then seemed to hang.
TEST_F(EndToEnd, TheQuarantinesQuestionComesUpOnEveryStart) {
    CreateDirectoryA(folder.Path("Quarantine").c_str(), nullptr);
    WriteFile(folder.Path("Quarantine\\held.exe"), "held");
    WriteFile(folder.Path("Quarantine.ini"), "[Files]\r\nheld.exe=C:\\\r\n");
    for (int start = 0; start < 4; ++start) {
        Program program(folder);
        HWND main = program.MainWindow();
        ASSERT_TRUE(main) << "start " << start;
        HWND empty = FindControl(main, "Empty Quarantine");
        ASSERT_TRUE(empty) << "start " << start;
        PostMessageA(empty, BM_CLICK, 0, 0);
        HWND question = WaitForWindow("#32770", "Warning", program.id, 10);
        EXPECT_TRUE(question) << "start " << start << ": the question did not come up";
        if (question) {
            EXPECT_EQ(GetWindow(question, GW_OWNER), main) << "start " << start;
            PostMessageA(question, WM_COMMAND, IDNO, 0);
        }
        EXPECT_EQ(program.Quit(main), 0u) << "start " << start;
    }
    EXPECT_TRUE(tw::IsFile(folder.Path("Quarantine\\held.exe"))) << "No keeps it";
}

// Both guards stored on: the running program holds the start page and the
// ActiveX policies against changes another program makes.
TEST_F(EndToEnd, GuardsHoldTheBrowserSettingsWhileTheProgramRuns) {
    using tw::kStartPageKey;
    using tw::kZoneKey;
    ASSERT_TRUE(SetText(kStartPageKey, "Start Page", "http://before.example/"));
    ASSERT_TRUE(SetNumber(kZoneKey, "1001", 0));
    ASSERT_TRUE(SetNumber(kZoneKey, "1004", 0));
    WriteFile(folder.Path("Tarnwick.ini"),
              "[Settings]\r\nchkEnableMonitor_Checked=True\r\nHomepage_Text=http://home.example/\r\n"
              "chkDisableActiveX_Checked=True\r\n");
    Program program(folder);
    HWND main = program.MainWindow();
    ASSERT_TRUE(main);
    auto holds = [] {
        return GetText(kStartPageKey, "Start Page") == "http://home.example/" && GetNumber(kZoneKey, "1001") == 3 &&
               GetNumber(kZoneKey, "1004") == 3;
    };
    auto becomes = [](const std::function<bool()>& pred) {
        for (int i = 0; i < 100 && !pred(); ++i) Sleep(50);
        return pred();
    };
    EXPECT_TRUE(becomes(holds)) << "set while loading";

    struct Change { const char* what; std::function<void()> make; };
    const Change changes[] = {
        {"start page", [&] { SetText(kStartPageKey, "Start Page", "http://evil.example/"); }},
        {"signed ActiveX", [&] { SetNumber(kZoneKey, "1001", 0); }},
        {"unsigned ActiveX", [&] { SetNumber(kZoneKey, "1004", 1); }},
        {"all at once", [&] {
             SetNumber(kZoneKey, "1001", 1);
             SetText(kStartPageKey, "Start Page", "http://evil2.example/");
             SetNumber(kZoneKey, "1004", 0);
         }},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_TRUE(becomes(holds)) << c.what;
    }
    EXPECT_EQ(program.Quit(main), 0u);
    // The program has ended: nothing holds the values any more.
    ASSERT_TRUE(SetNumber(kZoneKey, "1001", 0));
    Sleep(300);
    EXPECT_EQ(GetNumber(kZoneKey, "1001"), 0);
}

}  // namespace
}  // namespace twtest
