#include "win/ProgramDir.h"

#include "sys/SystemFolders.h"

namespace tw {

// The name may be longer than MAX_PATH, and on the NT family named outside
// the code page.
std::string ExecutablePath() { return ModulePath(nullptr); }

std::string ProgramDirectoryOfExe() {
    const std::string path = ExecutablePath();
    return path.substr(0, path.find_last_of('\\') + 1);
}

}  // namespace tw
