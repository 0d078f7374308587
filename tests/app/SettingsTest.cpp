// Option states and statistics in Tarnwick.ini, the Run entry and the tray,
// with the real window, real files and the Wine registry.
#include "UiTestSupport.h"

#include "base/Locale.h"
#include "base/Text.h"
#include "settings/StoredValues.h"
#include "settings/Options.h"
#include "win/ProgramDir.h"

#include <functional>

namespace twtest {
namespace {

using tw::TMainForm;

// Each test here seeds Tarnwick.ini or the Run value, starts the real window on it, reads or
// changes the controls, and then looks at what was stored. Data goes from file to controls at
// Start() and back to the file at Quit(). Quit() closes the window but keeps the object, so
// form.reset() is what ends a round before the next fixture is written. Stored() reads single keys
// as the profile functions see them, while ReadFile() is used where the exact bytes matter. The
// Run value belongs to the user's registry and not to the program folder, so the fixture removes
// it itself.
class SettingsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A value left by an earlier run would make the startup box come up checked.
        DeleteRunValue();
    }
    void TearDown() override {
        // The window goes first, while the folder and registry state it may still use on its way
        // out are in place.
        form.reset();
        DeleteRunValue();
        UiTest::TearDown();
    }
    // Closes the window as a user does; the object stays for inspection.
    void Quit() { SendMessageA(form->Handle(), WM_CLOSE, 0, 0); }
    std::string Ini() const { return program.Path("Tarnwick.ini"); }
    std::string Stored(const char* section, const char* key) const {
        char text[4096];
        GetPrivateProfileStringA(section, key, "<none>", text, sizeof text, Ini().c_str());
        return text;
    }
    static std::string RunValue() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, tw::kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<none>";
        char text[1024] = "";
        DWORD size = sizeof text - 1;
        const LONG r = RegQueryValueExA(key, tw::kRunValue, nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return r == ERROR_SUCCESS ? std::string(text) : "<none>";
    }
    static void SetRunValue(const std::string& path) {
        HKEY key;
        RegCreateKeyExA(HKEY_CURRENT_USER, tw::kRunKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        // The size of a REG_SZ value counts the terminating null, hence the one extra byte.
        RegSetValueExA(key, tw::kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1));
        RegCloseKey(key);
    }
    // A key or value that is not there already counts as deleted, so this can run before the first
    // registration and again after the last.
    static void DeleteRunValue() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, tw::kRunKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
        RegDeleteValueA(key, tw::kRunValue);
        RegCloseKey(key);
    }

};

TEST_F(SettingsTest, BooleansAndNumbersAsStored) {
    struct Case { const char* stored; bool minimize; };
    const Case cases[] = {{"false", false}, {"FALSE", false}, {"False", false},
                          {"1", true}, {"yes", true}};  // not a Boolean: the default stays
    for (const Case& c : cases) {
        WriteFile(Ini(), std::string("[Settings]\r\nchkMinimize_Checked=") + c.stored +
                             "\r\ncomboSpeed_ItemIndex=xyz\r\nchkDeepScanReg_Checked=fAlSe\r\n");
        TMainForm& f = Start();
        EXPECT_EQ(f.SettingsPage->chkMinimize->Checked(), c.minimize) << c.stored;
        // Unlike the Boolean, a bad number does not leave the default: the combo's own default is
        // entry 8, as the next test's written file shows, yet "xyz" selects 0.
        EXPECT_EQ(f.SettingsPage->comboSpeed->ItemIndex(), 0) << "no number selects the first entry";
        EXPECT_FALSE(f.SettingsPage->chkDeepScanReg->Checked());
        // The old window must be gone before the next case writes its file, or its own closing
        // write could land on the new fixture.
        form.reset();
    }
}

// With FormVersion=-1 the stored False is ignored and the box keeps its default, checked. The
// close then saves what the window shows, so the file's False turns into True and the version into
// 0.
TEST_F(SettingsTest, NegativeFormVersionAppliesNothingAndIsWrittenBackAsZero) {
    WriteFile(Ini(), "[Settings]\r\nFormVersion=-1\r\nchkQuarantine_Checked=False\r\n");
    TMainForm& f = Start();
    EXPECT_TRUE(f.SettingsPage->chkQuarantine->Checked());
    Quit();
    EXPECT_EQ(Stored("Settings", "FormVersion"), "0");
    EXPECT_EQ(Stored("Settings", "chkQuarantine_Checked"), "True");
    // The file never held these two keys, so 8 and 40 come from the window itself: the close
    // writes control positions as well as option states.
    EXPECT_EQ(Stored("Settings", "comboSpeed_ItemIndex"), "8");
    EXPECT_EQ(Stored("Settings", "chkAutoStartMonitor_Left"), "40");
}

// The values set here differ from the defaults where it counts (speed 3 against 8, minimise off
// against on), so a restart that merely fell back to defaults would fail. chkQuarantine is left
// alone to show that untouched options keep their state.
TEST_F(SettingsTest, OptionsSurviveARestart) {
    TMainForm& f = Start();
    f.SettingsPage->chkMinimize->SetChecked(false);
    f.SettingsPage->chkAutoTerminate->SetChecked(false);
    f.SettingsPage->comboSpeed->SetItemIndex(3);
    f.HijackPage->chkPopupBlocker->SetChecked(true);
    // The two blanks at each end must not come back, neither from the file nor in the next
    // window's edit.
    f.HijackPage->Homepage->SetCaption("  http://home.example/  ");
    Quit();
    EXPECT_EQ(Stored("Settings", "Homepage_Text"), "http://home.example/");

    TMainForm& g = Start();
    EXPECT_FALSE(g.SettingsPage->chkMinimize->Checked());
    EXPECT_FALSE(g.SettingsPage->chkAutoTerminate->Checked());
    EXPECT_TRUE(g.SettingsPage->chkQuarantine->Checked());
    EXPECT_EQ(g.SettingsPage->comboSpeed->ItemIndex(), 3);
    EXPECT_TRUE(g.HijackPage->chkPopupBlocker->Checked());
    EXPECT_EQ(g.HijackPage->Homepage->Caption(), "http://home.example/");
}

// Profile reads drop one pair of matching quotes, single or double, around a value. A homepage
// that carries its own quotes would lose them on the way back unless the save allows for that.
TEST_F(SettingsTest, QuotedHomepageComesBackExactly) {
    for (const std::string& text : {std::string("\"http://q.example/\""), std::string("'x'")}) {
        TMainForm& f = Start();
        f.HijackPage->Homepage->SetCaption(text);
        Quit();
        EXPECT_EQ(Start().HijackPage->Homepage->Caption(), text);
        form.reset();
    }
}

TEST_F(SettingsTest, StatisticsAsShownAndWrittenBack) {
    // The stored and the expected number both use '.' as decimal separator, whatever the locale;
    // only the label's text goes through FormatDateTime.
    const double when = tw::EncodeDateTime({2026, 3, 4, 13, 14, 15, 0});
    struct Case { std::string lastScan; std::string shown; std::string written; };
    const Case cases[] = {
        {"-1", "Never", "-1"},
        {tw::RenderDateTimeNumber(when, '.'), tw::FormatDateTime(when), tw::RenderDateTimeNumber(when, '.')},
        {"not a time", "Never", "-1"},
    };
    for (const Case& c : cases) {
        // Hexadecimal is accepted, so 0x10 is read as 16 and later written back in decimal; "abc"
        // is no number and counts as 0.
        WriteFile(Ini(), "[General]\r\nTotalScans=1234\r\nObjectsRemoved=0x10\r\nObjectsQuarantined=abc\r\n"
                         "LastScan=" + c.lastScan + "\r\n");
        TMainForm& f = Start();
        EXPECT_EQ(f.StatusPage->lblLastSystemScan->Caption(), c.shown) << c.lastScan;
        // The counters show what was read, also when LastScan was not.
        EXPECT_EQ(f.StatusPage->lblTotalScans->Caption(), "1,234") << c.lastScan;
        EXPECT_EQ(f.StatusPage->lblObjectsRemoved->Caption(), "16");
        EXPECT_EQ(f.StatusPage->lblObjectsQuarantined->Caption(), "0");
        Quit();
        EXPECT_EQ(Stored("General", "LastScan"), c.written);
        // The thousands separator belongs to the label alone: "1,234" on the page stays 1234 in
        // the file.
        EXPECT_EQ(Stored("General", "TotalScans"), "1234");
        EXPECT_EQ(Stored("General", "ObjectsRemoved"), "16");
        form.reset();
    }
}

TEST_F(SettingsTest, TheRewriteKeepsWhatItShould) {
    // 320 characters in all, long enough to expose a rewrite that reads lines or values through a
    // short buffer.
    const std::string longHome = "http://home.example/" + std::string(300, 'p');
    WriteFile(Ini(), "[Mine]\r\nkeep=me\r\n[General]\r\nno equals sign here\r\nTotalScans=2\r\n");
    TMainForm& f = Start();
    f.HijackPage->Homepage->SetCaption(longHome);
    Quit();
    // The raw text is needed here, since a profile read could show neither the dropped line nor
    // the kept section's exact layout.
    const std::string text = ReadFile(Ini());
    EXPECT_EQ(text.find("no equals sign"), std::string::npos) << text;
    EXPECT_NE(text.find("[Mine]\r\nkeep=me\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Homepage_Text=" + longHome + "\r\n"), std::string::npos)
        << "a long setting survives the statistics' rewrite whole";
    EXPECT_NE(text.find("chkPopupBlocker_Checked=False\r\n"), std::string::npos)
        << "the key after the long one is not lost";
    EXPECT_EQ(Start().HijackPage->Homepage->Caption(), longHome);
}

// A close writes through the profile functions only the options the file
// does not hold already, and whatever differs still reaches the file.
TEST_F(SettingsTest, TheCloseWritesWhatDiffers) {
    // A first start and close without any file produces the complete file that the cases below
    // vary.
    Start();
    Quit();
    form.reset();
    const std::string written = ReadFile(Ini());
    // Text that is not found comes back unchanged, which would make a case test nothing; the check
    // at the top of the loop catches that.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = written;
        const size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string file;
        std::function<void(TMainForm&)> change;
        const char* section;  // null: the file stays byte for byte
        const char* key;
        const char* want;
    };
    // The comparison is on the stored text and not on its meaning: "TRUE" reads as checked, yet is
    // rewritten as "True", and 0x10 becomes 16.
    const Case cases[] = {
        {"nothing differs", written, nullptr, nullptr, nullptr, nullptr},
        {"a key missing", replaced("FormVersion=0\r\n", ""), nullptr, "Settings", "FormVersion", "0"},
        {"one option changed among the rest",
         written, [](TMainForm& f) { f.SettingsPage->chkMinimize->SetChecked(false); }, "Settings",
         "chkMinimize_Checked", "False"},
        {"a stored value in another spelling", replaced("chkQuarantine_Checked=True", "chkQuarantine_Checked=TRUE"),
         nullptr, "Settings", "chkQuarantine_Checked", "True"},
        {"a statistic to write while no option differs", replaced("TotalScans=0", "TotalScans=0x10"), nullptr,
         "General", "TotalScans", "16"},
    };
    for (const Case& c : cases) {
        // Only cases that rely on an edited file are checked; the one with a change function
        // starts from the unedited file on purpose.
        if (c.section && !c.change) { ASSERT_NE(c.file, written) << c.name << ": the fixture changed nothing"; }
        WriteFile(Ini(), c.file);
        TMainForm& f = Start();
        if (c.change) c.change(f);
        Quit();
        if (c.section)
            EXPECT_EQ(Stored(c.section, c.key), c.want) << c.name;
        else
            EXPECT_EQ(ReadFile(Ini()), c.file) << c.name;
        EXPECT_FALSE(fs::exists(Ini() + ".tmp")) << c.name << ": the copy was left";
        form.reset();
    }
}

TEST_F(SettingsTest, MissingFileIsCreatedAtExit) {
    TMainForm& f = Start();
    EXPECT_EQ(f.StatusPage->lblTotalScans->Caption(), "0");
    EXPECT_EQ(f.StatusPage->lblLastSystemScan->Caption(), "Never");
    EXPECT_TRUE(f.SettingsPage->chkMinimize->Checked());
    Quit();
    EXPECT_EQ(Stored("Settings", "chkMinimize_Checked"), "True");
    EXPECT_EQ(Stored("General", "LastScan"), "-1");
}

// A folder where the file should be cannot be written by anyone, not even
// by an administrator, whom a read-only attribute does not stop; the
// read-only attribute stops the profile writer, and so it stops the save.
TEST_F(SettingsTest, UnwritableFileShowsWhyAndShutdownGoesOn) {
    // 0x10 would be written back as 16, so the statistics have something to save, and an unchanged
    // file at the end proves that the save was stopped.
    const std::string text = "[General]\r\nTotalScans=0x10\r\n";
    for (const bool folder : {true, false}) {
        if (folder) {
            fs::create_directories(Ini());
        } else {
            fs::remove(Ini());
            // The text has to be in place before the attribute is set, which would refuse the
            // write.
            WriteFile(Ini(), text);
            SetFileAttributesA(Ini().c_str(), FILE_ATTRIBUTE_READONLY);
        }
        const char* name = folder ? "a folder" : "a read-only file";
        TMainForm& f = Start();
        // Only messages from the close are to be counted, not those of the start.
        dialogs.boxes.clear();
        f.SettingsPage->chkMinimize->SetChecked(false);
        Quit();
        EXPECT_FALSE(IsWindow(f.Handle())) << name << ": the window went all the same";
        // Fatal on purpose, because the boxes are indexed right below.
        ASSERT_EQ(dialogs.boxes.size(), 3u) << name;
        // Once at the close, once more when the window goes, then the statistics.
        for (int i : {0, 1}) {
            EXPECT_EQ(dialogs.boxes[i].text, "Unable to write to " + Ini()) << name;
            EXPECT_EQ(dialogs.boxes[i].caption, "Tarnwall") << name;
        }
        EXPECT_EQ(dialogs.boxes[2].caption, "Warning") << name;
        EXPECT_TRUE(dialogs.boxes[2].flags & MB_ICONWARNING) << name;
        // The statistics' message carries the path in upper case, unlike the two before it.
        EXPECT_NE(dialogs.boxes[2].text.find(tw::UpperCaseAscii(Ini())), std::string::npos) << name;
        if (folder) {
            EXPECT_TRUE(fs::is_directory(Ini()));
            fs::remove(Ini());
        } else {
            // Windows refuses to delete a read-only file, so the attribute comes off before any
            // cleanup.
            SetFileAttributesA(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
            EXPECT_EQ(ReadFile(Ini()), text);
        }
        EXPECT_FALSE(fs::exists(Ini() + ".tmp")) << name << ": the copy was left";
        form.reset();
    }
}

// What a shutdown killed half-way left beside the file goes at the next
// start; the file itself is the old one and is read as it is.
TEST_F(SettingsTest, TheCopyOfAKilledShutdownGoesAtTheNextStart) {
    WriteFile(Ini(), "[Settings]\r\nchkMinimize_Checked=False\r\n");
    // The copy breaks off inside its value. "Tr" is no Boolean and would leave the default,
    // checked, so an unchecked box proves that the settings came from the file and not from the
    // copy.
    WriteFile(Ini() + ".tmp", "[Settings]\r\nchkMinimize_Checked=Tr");
    TMainForm& f = Start();
    // Checked before Quit(), so it is the start that removed the copy and not the close.
    EXPECT_FALSE(fs::exists(Ini() + ".tmp"));
    EXPECT_FALSE(f.SettingsPage->chkMinimize->Checked());
    Quit();
    EXPECT_EQ(Stored("Settings", "chkMinimize_Checked"), "False");
    EXPECT_FALSE(fs::exists(Ini() + ".tmp"));
}

TEST_F(SettingsTest, StartWithWindows) {
    // The program registers the running executable, which in these tests is the test program.
    const std::string exe = tw::ProgramDirectoryOfExe() + "app_tests.exe";
    // Not registered: the box shows unchecked and nothing is written.
    TMainForm& f = Start();
    tw::TCheckBox& box = *f.SettingsPage->chkStartup;
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(RunValue(), "<none>");
    box.SetChecked(true);
    // The entry is written as the box changes, without waiting for the close.
    EXPECT_EQ(RunValue(), exe);
    box.SetChecked(false);
    EXPECT_EQ(RunValue(), "<none>") << "unchecking takes the program off";
    form.reset();

    // Registered, pointing elsewhere: shown checked, left as it is.
    SetRunValue("C:\\elsewhere\\Tarnwick.exe");
    TMainForm& g = Start();
    EXPECT_TRUE(g.SettingsPage->chkStartup->Checked());
    EXPECT_EQ(RunValue(), "C:\\elsewhere\\Tarnwick.exe");
    // A foreign path is replaced only by switching off and on again, which registers this
    // program's own path.
    g.SettingsPage->chkStartup->SetChecked(false);
    g.SettingsPage->chkStartup->SetChecked(true);
    EXPECT_EQ(RunValue(), exe);
    Quit();
    EXPECT_EQ(RunValue(), exe) << "quitting changes nothing";
}

TEST_F(SettingsTest, MinimiseToTheTray) {
    for (bool tray : {false, true}) {
        TMainForm& f = Start();
        f.SettingsPage->chkMinimize->SetChecked(tray);
        ShowWindow(f.Handle(), SW_MINIMIZE);
        EXPECT_EQ(f.Options().TrayIcon().Visible(), tray);
        // A merely minimised window still counts as visible to Windows, so this tells hiding from
        // minimising.
        EXPECT_EQ(IsWindowVisible(f.Handle()) != FALSE, !tray) << "the taskbar button goes with the tray";
        if (tray) {
            f.Notebook.SetPageIndex(tw::TMainForm::pgSettings);
            // This is the message the shell sends for a click on the icon: the icon's id in
            // wParam, the mouse message in lParam. Sending it directly needs no real notification
            // area.
            SendMessageA(f.Handle(), tw::TTrayIcon::kCallbackMessage, 1, WM_LBUTTONUP);
            EXPECT_FALSE(f.Options().TrayIcon().Visible());
            EXPECT_TRUE(IsWindowVisible(f.Handle()));
            // Being visible is not enough, as the window could have come back still minimised.
            EXPECT_FALSE(IsIconic(f.Handle()));
            EXPECT_EQ(f.Notebook.PageIndex(), tw::TMainForm::pgSettings) << "back on the same page";
        } else {
            ShowWindow(f.Handle(), SW_RESTORE);
            EXPECT_FALSE(f.Options().TrayIcon().Visible());
        }
        form.reset();
    }
}

}  // namespace
}  // namespace twtest
