// MD5 of a file's content through CryptoAPI, for MatchFile.
#include "refdb/Lookup.h"

#include "base/FileIo.h"
#include "win/Handle.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

namespace tw {

namespace {

class CryptContext {
public:
    CryptContext() {
        if (!CryptAcquireContextA(&prov_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
            prov_ = 0;
    }
    ~CryptContext() { if (prov_) CryptReleaseContext(prov_, 0); }
    CryptContext(const CryptContext&) = delete;
    CryptContext& operator=(const CryptContext&) = delete;
    HCRYPTPROV get() const { return prov_; }

private:
    HCRYPTPROV prov_ = 0;
};

class Md5Hash {
public:
    explicit Md5Hash(HCRYPTPROV prov) {
        if (!prov || !CryptCreateHash(prov, CALG_MD5, 0, 0, &hash_)) hash_ = 0;
    }
    ~Md5Hash() { if (hash_) CryptDestroyHash(hash_); }
    Md5Hash(const Md5Hash&) = delete;
    Md5Hash& operator=(const Md5Hash&) = delete;
    bool ok() const { return hash_ != 0; }
    bool Add(const void* data, DWORD length) {
        return CryptHashData(hash_, static_cast<const BYTE*>(data), length, 0) != FALSE;
    }
    std::string Hex() const {
        BYTE digest[16];
        DWORD length = sizeof digest;
        if (!CryptGetHashParam(hash_, HP_HASHVAL, digest, &length, 0) || length != 16) return {};
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (BYTE b : digest) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        return hex;
    }

private:
    HCRYPTHASH hash_ = 0;
};

}  // namespace

// One provider for the whole run and one buffer per thread, reused: a
// matched file is read and hashed with no mapping and no new objects but
// the hash, which cost more than the hashing for the small files pests are.
// Anything that cannot be opened or read gives no digest at all: the caller
// tells the user.
std::string FileMd5(const std::string& path) {
    static CryptContext context;
    Md5Hash hash(context.get());
    if (!hash.ok()) return {};

    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return {};
    thread_local std::vector<char> buffer(256 * 1024);
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) return {};
        if (n == 0) break;
        if (!hash.Add(buffer.data(), n)) return {};
    }
    return hash.Hex();
}

FileProbe PlatformFileProbe() {
    return FileProbe{[](const std::string& path) { return IsFile(path); }, FileMd5};
}

}  // namespace tw
