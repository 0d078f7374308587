// Win32 body of CreateTempFileName.
#include "refdb/Crypt.h"

#include "base/Failure.h"
#include "base/ErrorText.h"

#include "sys/SystemFolders.h"

#include <windows.h>

namespace tw {

std::string CreateTempFileName() {
    const std::string folder = TempFolder();
    // An empty folder skips the second call, so one test covers both failures and GetLastError
    // still reports the step that failed.
    const std::string path = folder.empty() ? std::string() : NewTempFileIn(folder, "abc");
    if (path.empty())
        throw Failure(std::string("GetTempFileName API failed.") + SystemErrorText(GetLastError()));
    return path;
}

}  // namespace tw
