#pragma once
// A 32-bit program on 64-bit Windows sees the system through a view of
// its own: the System32 folder shows it the 32-bit files of SysWOW64, and
// it cannot list the modules of a 64-bit process. On 32-bit Windows, in a
// 64-bit build and on systems that cannot tell, there is no such view.

#include <windows.h>

#include <string>

namespace tw {

// Whether the process is a 32-bit one running on 64-bit Windows.
bool IsWow64(HANDLE process);

// The System32 folder as this program names it, where that name shows the
// files of another folder the program also reaches by its own name (a
// 32-bit program on 64-bit Windows); empty elsewhere.
std::string SystemFolderAlias();

// The image of a 64-bit process, for a 32-bit program on 64-bit Windows,
// which cannot list that process's modules; empty when the process is not
// one or the system cannot name it (before Windows Vista).
std::string ImageOfWiderProcess(HANDLE process);

}  // namespace tw
