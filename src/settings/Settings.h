#pragma once
// The option states as one plain value. The subsystems read their options
// from a copy of it, taken when they need it, so none of them reaches into
// another page's controls, and a worker thread may hold a copy while the
// user changes the boxes.

#include <string>

namespace tw {

// The settings and statistics file, beside the executable.
constexpr char kSettingsFileName[] = "Tarnwick.ini";

// The settings file's names of the options a scan from the command line
// reads as the window stored them.
constexpr char kQuarantineOptionKey[] = "chkQuarantine_Checked";
constexpr char kDeepScanOptionKey[] = "chkDeepScanReg_Checked";

struct TSettings {
    bool AutoStartMonitor = false;      // "Automatically start when program starts"
    bool MinimizeToTray = true;         // "Minimize to system tray"
    bool QuarantineBeforeRemoval = true;  // "Quarantine objects before removal"
    int SpeedIndex = 8;                 // "Choose how often processes are scanned:"
    bool AutoTerminate = true;          // "Automatically terminate malicious processes"
    bool DeepScanRegistry = true;       // "Deep scanning of registry"
    bool DisableActiveX = false;        // "Disable ActiveX installations in Internet Explorer"
    bool HomepageGuard = false;         // "Enable monitor"
    std::string Homepage;
    bool PopupBlocker = false;          // "Block popups in Internet Explorer"
};

}  // namespace tw
