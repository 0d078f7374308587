#pragma once
// What the settings file and the two outside options are to the program:
// the option states (section Settings), the four statistics (section
// General), "Start with Windows" (the Run entry) and "Minimize to system
// tray" (the tray icon). It is given the option controls of the pages that
// carry them and hands the others a copy of their states (Current).
//
// Shutdown order matters: the option states are written first through the
// profile functions, then the statistics writer reads the whole file and
// rewrites it, carrying the fresh option lines along. Both work on one copy
// beside the file, which replaces the file once, at the end: a kill at any
// moment of the shutdown leaves the old file or the new one, whole, and at
// worst a copy that the next start removes.

#include "settings/FormStorage.h"
#include "settings/Settings.h"
#include "settings/Statistics.h"
#include "settings/TrayIcon.h"
#include "ui/Controls.h"

#include <functional>
#include <string>

namespace tw {

// The controls whose states are stored, wherever their page is.
struct TOptionControls {
    TCheckBox* chkStartup = nullptr;
    TCheckBox* chkAutoStartMonitor = nullptr;
    TCheckBox* chkMinimize = nullptr;
    TCheckBox* chkQuarantine = nullptr;
    TComboBox* comboSpeed = nullptr;
    TCheckBox* chkAutoTerminate = nullptr;
    TCheckBox* chkDeepScanReg = nullptr;
    TCheckBox* chkDisableActiveX = nullptr;
    TCheckBox* chkEnableMonitor = nullptr;
    TEdit* Homepage = nullptr;
    TCheckBox* chkPopupBlocker = nullptr;
};

class TOptions {
public:
    // Creation step 6: the tray icon and the file's name. owner receives
    // the tray icon's messages.
    void Setup(HWND owner, const std::string& iniPath, const TOptionControls& controls);

    // The option states as they stand now.
    TSettings Current() const;

    void LoadSettings();
    bool SaveSettings();  // true when every key was written to the copy
    bool SettingsSaved() const { return settingsSaved_; }

    // Reads section General into Stats; failures travel up (start-up
    // swallows them), what was read before stays.
    void LoadStatistics();
    // Writes the statistics into the copy SaveSettings made (or into a new
    // one) and puts it in the file's place: the end of the shutdown write.
    void SaveStatistics();
    TStatistics Stats;

    // "Start with Windows": at the first show the box tells whether the
    // program is registered, without writing anything.
    void ReflectStartupEntry();
    void chkStartupClick();

    void AppEvents1Minimize();
    void AppEvents1Restore();
    void RxTrayIcon1Click();
    TTrayIcon& TrayIcon() { return tray_; }

private:
    void DefineStoredProperties();
    HWND owner_ = nullptr;
    TOptionControls controls_;
    TFormStorage storage_;
    TTrayIcon tray_;
    bool settingsSaved_ = false;
    bool settingsStaged_ = false;  // the copy holds them, not yet in place
};

// The Run key, the value's name and the executable's path it holds.
extern const char kRunKey[];
extern const char kRunValue[];

}  // namespace tw
