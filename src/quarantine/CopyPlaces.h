#pragma once
// The files the system check fixes by a line (the hosts file, win.ini,
// system.ini): the fix holds a copy of the whole file, and Restore writes
// a held copy back only over one of these. The index and its copies can be
// edited by anyone who can write to the program's folder; a copy written
// over any other file (a library the system loads) would run whatever
// they chose.

#include <string>

namespace tw {

// The hosts file where the system reads it: the folder the TCP/IP
// parameters name (DataBasePath, its variables expanded), or the system's
// own drivers\etc folder when they name none; the Windows folder on
// Windows 98. Empty when the system does not say where its folder is.
std::string HostsFilePath();

// Whether path is the hosts file, or win.ini or system.ini in the Windows
// folder, as whole paths compared the way the file system compares ASCII
// letters.
bool IsCheckCopyPlace(const std::string& path);

}  // namespace tw
