// Win32 body of CreateTempFileName.
#include "refdb/Crypt.h"

#include "base/Failure.h"
#include "base/ErrorText.h"

#include <windows.h>

namespace tw {

std::string CreateTempFileName() {
    char folder[MAX_PATH + 1] = "";
    char path[MAX_PATH + 1] = "";
    const DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n > sizeof folder || !GetTempFileNameA(folder, "abc", 0, path))
        throw Failure(std::string("GetTempFileName API failed.") + SystemErrorText(GetLastError()));
    return path;
}

}  // namespace tw
