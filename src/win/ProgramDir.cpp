#include "win/ProgramDir.h"

#include "base/Text.h"
#include "sys/SystemFolders.h"

namespace tw {

// The name may be longer than MAX_PATH, and on the NT family named outside
// the code page.
std::string ExecutablePath() { return ModulePath(nullptr); }

std::string ProgramDirectoryOfExe() {
    const std::string path = ExecutablePath();
    return std::string(SplitAtLastBackslash(path).folder);
}

}  // namespace tw
