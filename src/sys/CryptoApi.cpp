/*
 * Wraps CryptoAPI handles in objects that release them on destruction, and adds MD5 sums of open
 * files and the byte layout of RSA key blobs. A failed call leaves the handle 0, which the hash
 * methods check, so the error surfaces as false or an empty string. A provider must outlive the
 * hashes and keys made from it.
 */
#include "sys/CryptoApi.h"

#include <vector>

namespace tw {

TCryptProvider::TCryptProvider(DWORD type) {
    // CRYPT_VERIFYCONTEXT asks for no stored key container, which is enough for hashing and public
    // keys.
    if (!CryptAcquireContextA(&prov_, nullptr, nullptr, type, CRYPT_VERIFYCONTEXT)) prov_ = 0;
}

TCryptProvider::~TCryptProvider() {
    if (prov_) CryptReleaseContext(prov_, 0);
}

TCryptHash::TCryptHash(HCRYPTPROV prov, ALG_ID alg) {
    if (!prov || !CryptCreateHash(prov, alg, 0, 0, &hash_)) hash_ = 0;
}

TCryptHash::~TCryptHash() {
    if (hash_) CryptDestroyHash(hash_);
}

bool TCryptHash::Add(std::string_view data) {
    // CryptHashData takes a DWORD length, so longer data goes in by pieces of 16 MiB.
    constexpr size_t kPiece = 1u << 24;
    while (!data.empty()) {
        const size_t n = data.size() < kPiece ? data.size() : kPiece;
        if (!hash_ || !CryptHashData(hash_, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(n), 0))
            return false;
        data.remove_prefix(n);
    }
    return true;
}

std::string TCryptHash::Value() const {
    BYTE digest[64];
    DWORD length = sizeof digest;
    // Reading the value finishes the hash; no more data can be added after it.
    if (!hash_ || !CryptGetHashParam(hash_, HP_HASHVAL, digest, &length, 0)) return {};
    return std::string(reinterpret_cast<const char*>(digest), length);
}

TCryptKey::TCryptKey(HCRYPTPROV prov, const std::string& blob) {
    if (!prov || !CryptImportKey(prov, reinterpret_cast<const BYTE*>(blob.data()), static_cast<DWORD>(blob.size()),
                                 0, 0, &key_))
        key_ = 0;
}

TCryptKey::~TCryptKey() {
    if (key_) CryptDestroyKey(key_);
}

// Hashes from the file's current position to its end. On success held is the number of bytes in
// buffer when one read took everything, else 0: with a 64 KiB buffer, 10 bytes give 10, while 100
// KiB need a second read that overwrites the buffer and give 0. An empty file still has a sum, so
// an empty result means failure.
std::string Md5OfOpenFile(HANDLE file, char* buffer, DWORD size, DWORD& held) {
    static TCryptProvider provider;
    TCryptHash md5(provider.get(), CALG_MD5);
    held = 0;
    for (bool first = true;; first = false) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, size, &n, nullptr)) {
            held = 0;
            return {};
        }
        if (n == 0) break;
        if (!md5.Add(std::string_view(buffer, n))) return {};
        held = first ? n : 0;
    }
    return md5.Value();
}

std::string Md5OfOpenFile(HANDLE file) {
    std::vector<char> buffer(64 * 1024);
    DWORD held = 0;
    return Md5OfOpenFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), held);
}

std::string RsaBlobHead(BYTE type, DWORD magic, unsigned bits, std::string_view exponent) {
    BLOBHEADER header{};
    header.bType = type;
    header.bVersion = CUR_BLOB_VERSION;
    header.aiKeyAlg = CALG_RSA_SIGN;
    RSAPUBKEY rsa{};
    rsa.magic = magic;
    rsa.bitlen = bits;
    // The exponent comes with its high byte first: 01 00 01 gives 1, 256, then 65537.
    for (const char c : exponent) rsa.pubexp = rsa.pubexp << 8 | static_cast<unsigned char>(c);
    std::string head(reinterpret_cast<const char*>(&header), sizeof header);
    head.append(reinterpret_cast<const char*>(&rsa), sizeof rsa);
    return head;
}

std::string LittleEndian(std::string_view number, size_t width) {
    std::string out(number.rbegin(), number.rend());
    // The high bytes are now last, so padding adds leading zeros and a cut drops high bytes: 00 C1
    // 02 at width 2 gives 02 C1.
    out.resize(width, '\0');
    return out;
}

}  // namespace tw
