#pragma once
// The size of an open file. GetFileSizeEx is not on Windows 98 or NT 4.0;
// GetFileSize, which every system has, gives the same 64 bits in two
// halves.

#include <windows.h>

namespace tw {

inline bool SizeOfOpenFile(HANDLE file, unsigned long long& size) {
    DWORD high = 0;
    SetLastError(NO_ERROR);  // all ones in the low half is also a size
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    size = (static_cast<unsigned long long>(high) << 32) | low;
    return true;
}

}  // namespace tw
