#pragma once
// Owners of CryptoAPI's providers and hashes, for the file digests, the
// database signature and the signing tool alike. CryptoAPI holds numbers
// least significant byte first, the reverse of what PKCS#1 writes.

#include "base/Text.h"

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <string_view>
#include <vector>

#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif
#ifndef PROV_RSA_AES
#define PROV_RSA_AES 24
#endif

namespace tw {

class TCryptProvider {
public:
    explicit TCryptProvider(DWORD type = PROV_RSA_FULL) {
        if (!CryptAcquireContextA(&prov_, nullptr, nullptr, type, CRYPT_VERIFYCONTEXT)) prov_ = 0;
    }
    ~TCryptProvider() {
        if (prov_) CryptReleaseContext(prov_, 0);
    }
    TCryptProvider(const TCryptProvider&) = delete;
    TCryptProvider& operator=(const TCryptProvider&) = delete;
    HCRYPTPROV get() const { return prov_; }

private:
    HCRYPTPROV prov_ = 0;
};

class TCryptHash {
public:
    TCryptHash(HCRYPTPROV prov, ALG_ID alg) {
        if (!prov || !CryptCreateHash(prov, alg, 0, 0, &hash_)) hash_ = 0;
    }
    ~TCryptHash() {
        if (hash_) CryptDestroyHash(hash_);
    }
    TCryptHash(const TCryptHash&) = delete;
    TCryptHash& operator=(const TCryptHash&) = delete;
    HCRYPTHASH get() const { return hash_; }
    bool ok() const { return hash_ != 0; }

    // CryptoAPI takes a DWORD's worth at a time.
    bool Add(std::string_view data) {
        constexpr size_t kPiece = 1u << 24;
        while (!data.empty()) {
            const size_t n = data.size() < kPiece ? data.size() : kPiece;
            if (!hash_ || !CryptHashData(hash_, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(n), 0))
                return false;
            data.remove_prefix(n);
        }
        return true;
    }
    // The digest's bytes; empty when there is none.
    std::string Value() const {
        BYTE digest[64];
        DWORD length = sizeof digest;
        if (!hash_ || !CryptGetHashParam(hash_, HP_HASHVAL, digest, &length, 0)) return {};
        return std::string(reinterpret_cast<const char*>(digest), length);
    }
    // The digest in lower-case hex; empty when there is none.
    std::string Hex() const { return HexOf(Value()); }

private:
    HCRYPTHASH hash_ = 0;
};

// A key imported from a blob.
class TCryptKey {
public:
    TCryptKey(HCRYPTPROV prov, const std::string& blob) {
        if (!prov || !CryptImportKey(prov, reinterpret_cast<const BYTE*>(blob.data()), static_cast<DWORD>(blob.size()),
                                     0, 0, &key_))
            key_ = 0;
    }
    ~TCryptKey() {
        if (key_) CryptDestroyKey(key_);
    }
    TCryptKey(const TCryptKey&) = delete;
    TCryptKey& operator=(const TCryptKey&) = delete;
    HCRYPTKEY get() const { return key_; }

private:
    HCRYPTKEY key_ = 0;
};

// The MD5 of what is left to read of an open file, read in pieces into
// buffer: no mapping, no object but the hash. held is what buffer still
// holds of it when it all came in one piece, else 0. Empty when a read
// fails.
inline std::string Md5OfOpenFile(HANDLE file, char* buffer, DWORD size, DWORD& held) {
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
    return md5.Hex();
}

inline std::string Md5OfOpenFile(HANDLE file) {
    std::vector<char> buffer(64 * 1024);
    DWORD held = 0;
    return Md5OfOpenFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), held);
}

// The head of a key blob: the blob's type, the RSA magic ("RSA1" public,
// "RSA2" private), the size and the public exponent (most significant
// byte first); the numbers follow it.
inline std::string RsaBlobHead(BYTE type, DWORD magic, unsigned bits, std::string_view exponent) {
    BLOBHEADER header{};
    header.bType = type;
    header.bVersion = CUR_BLOB_VERSION;
    header.aiKeyAlg = CALG_RSA_SIGN;
    RSAPUBKEY rsa{};
    rsa.magic = magic;
    rsa.bitlen = bits;
    for (const char c : exponent) rsa.pubexp = rsa.pubexp << 8 | static_cast<unsigned char>(c);
    std::string head(reinterpret_cast<const char*>(&header), sizeof header);
    head.append(reinterpret_cast<const char*>(&rsa), sizeof rsa);
    return head;
}

// A number written most significant byte first, as CryptoAPI holds it:
// reversed and zero-filled to width bytes.
inline std::string LittleEndian(std::string_view number, size_t width) {
    std::string out(number.rbegin(), number.rend());
    out.resize(width, '\0');
    return out;
}

}  // namespace tw
