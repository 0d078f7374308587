#pragma once
// What the settings file and the two outside options are to the main
// window: the option states (section Settings), the four statistics
// (section General), "Start with Windows" (the Run entry) and "Minimize to
// system tray" (the tray icon).
//
// Shutdown order matters: the option states are written first through the
// profile functions, then the statistics writer reads the whole file and
// rewrites it, carrying the fresh option lines along.

#include "settings/FormStorage.h"
#include "settings/Statistics.h"
#include "settings/TrayIcon.h"

#include <string>

namespace tw {

class TMainForm;

class TOptions {
public:
    explicit TOptions(TMainForm& form) : form_(form) {}

    // Creation step 6: the tray icon and the file's name.
    void Setup(const std::string& iniPath);
    const std::string& IniPath() const { return storage_.FileName; }

    void LoadSettings();
    bool SaveSettings();  // true when every key was written
    bool SettingsSaved() const { return settingsSaved_; }

    void LoadStatistics();
    void SaveStatistics();
    void ShowStatistics();  // the four Status page labels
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
    TMainForm& form_;
    TFormStorage storage_;
    TTrayIcon tray_;
    bool settingsSaved_ = false;
};

// The Run key, the value's name and the executable's path it holds.
extern const char kRunKey[];
extern const char kRunValue[];

}  // namespace tw
