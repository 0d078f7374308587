// MD5 of a file's content through CryptoAPI, for MatchFile.
#include "refdb/Lookup.h"

#include "base/FileIo.h"
#include "win/Handle.h"
#include "win/Path.h"

#include "win/CryptoApi.h"


namespace tw {

// Read in pieces into one buffer and hashed with one provider for the whole
// run: no mapping and no object but the hash, which cost more than the
// hashing for the small files pests are. Anything that cannot be opened or
// read gives no digest at all: the caller tells the user.
std::string FileMd5(const std::string& path) {
    UniqueHandle file(PathCreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                     FILE_FLAG_SEQUENTIAL_SCAN));
    return file ? Md5OfOpenFile(file.get()) : std::string();
}

FileProbe PlatformFileProbe() {
    return FileProbe{[](const std::string& path) { return IsFile(path); }, FileMd5};
}

}  // namespace tw
