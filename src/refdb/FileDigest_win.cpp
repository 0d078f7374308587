// MD5 of a file's content through CryptoAPI, for MatchFile.
#include "refdb/Lookup.h"

#include "base/FileIo.h"
#include "win/Handle.h"

#include "win/CryptoApi.h"

#include <vector>

namespace tw {

// One provider for the whole run and plain reads: a matched file is hashed
// with no mapping and no new objects but the hash, which cost more than the
// hashing for the small files pests are. (A thread_local buffer would make
// the 32-bit runtime import a function Windows 98 and NT 4.0 lack.)
// Anything that cannot be opened or read gives no digest at all: the caller
// tells the user.
std::string FileMd5(const std::string& path) {
    static TCryptProvider provider;
    TCryptHash hash(provider.get(), CALG_MD5);
    if (!hash.ok()) return {};

    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return {};
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) return {};
        if (n == 0) break;
        if (!hash.Add(std::string_view(buffer.data(), n))) return {};
    }
    return hash.Hex();
}

FileProbe PlatformFileProbe() {
    return FileProbe{[](const std::string& path) { return IsFile(path); }, FileMd5};
}

}  // namespace tw
