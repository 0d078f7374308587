#pragma once
// The program's own window messages, all in one place so no two of them
// share a number. Private ones are WM_APP + n; the registry monitors'
// message keeps the number it has always had.

#include <windows.h>

namespace tw {

// From a registry monitor's thread to the main window, sent (not posted):
// wParam the monitor's root key, lParam its key path as zero-terminated
// text, valid while the message is handled.
constexpr UINT WM_REGMONITORCHANGE = 0x0BB5;

// From a folder monitor's thread (the hosts file's) to the main window,
// sent as WM_REGMONITORCHANGE is: wParam 0, lParam the folder as
// zero-terminated text, valid while the message is handled.
constexpr UINT WM_FOLDERCHANGE = WM_APP + 3;

// From the shell to the main window: a mouse event on the tray icon.
constexpr UINT WM_TRAYICON = WM_APP + 1;

// To the splash window, posted to itself: its modal loop runs and the
// picture is up, so the start-up's loading may begin.
constexpr UINT WM_SPLASHWORK = WM_APP + 2;

}  // namespace tw
