/*
 * Reads a file in 64 KB steps into bytes until its end or the limit, whichever comes first, while
 * other programs may keep it open.
 */
#include "check/HostsPath_win.h"

#include "sys/Handle.h"
#include "sys/PathFile.h"

#include <windows.h>

namespace tw {

bool ReadFileHead(const std::string& path, size_t limit, std::string& bytes, bool& cut) {
    const UniqueHandle file(PathCreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!file.valid()) return false;
    bytes.clear();
    cut = false;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
        if (read == 0) return true;
        // With limit 100, 90 bytes held and 20 read, only 10 are added; a file of just 100 bytes
        // is not cut.
        if (bytes.size() + read > limit) {
            bytes.append(buffer.data(), limit - bytes.size());
            cut = true;
            return true;
        }
        bytes.append(buffer.data(), read);
    }
}

}  // namespace tw
