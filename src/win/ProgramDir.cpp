#include "win/ProgramDir.h"

#include <windows.h>

#include <vector>

namespace tw {

std::string ExecutablePath() {
    // The name may be longer than MAX_PATH; grow until it fits.
    std::vector<char> buffer(MAX_PATH);
    for (int tries = 0; tries < 8; ++tries) {
        const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        if (n < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
    return std::string();
}

std::string ProgramDirectoryOfExe() {
    const std::string path = ExecutablePath();
    return path.substr(0, path.find_last_of('\\') + 1);
}

}  // namespace tw
