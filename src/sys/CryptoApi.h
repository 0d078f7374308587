#pragma once
// Owners of CryptoAPI's providers and hashes, for the file digests, the
// database signature and the signing tool alike. CryptoAPI holds numbers
// least significant byte first, the reverse of what PKCS#1 writes.

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <string_view>

#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif
#ifndef PROV_RSA_AES
#define PROV_RSA_AES 24
#endif

namespace tw {

class TCryptProvider {
public:
    explicit TCryptProvider(DWORD type = PROV_RSA_FULL);
    ~TCryptProvider();
    TCryptProvider(const TCryptProvider&) = delete;
    TCryptProvider& operator=(const TCryptProvider&) = delete;
    HCRYPTPROV get() const { return prov_; }

private:
    HCRYPTPROV prov_ = 0;
};

class TCryptHash {
public:
    TCryptHash(HCRYPTPROV prov, ALG_ID alg);
    ~TCryptHash();
    TCryptHash(const TCryptHash&) = delete;
    TCryptHash& operator=(const TCryptHash&) = delete;
    HCRYPTHASH get() const { return hash_; }
    bool ok() const { return hash_ != 0; }

    // CryptoAPI takes a DWORD's worth at a time.
    bool Add(std::string_view data);
    // The digest's bytes; empty when there is none.
    std::string Value() const;

private:
    HCRYPTHASH hash_ = 0;
};

// A key imported from a blob.
class TCryptKey {
public:
    TCryptKey(HCRYPTPROV prov, const std::string& blob);
    ~TCryptKey();
    TCryptKey(const TCryptKey&) = delete;
    TCryptKey& operator=(const TCryptKey&) = delete;
    HCRYPTKEY get() const { return key_; }

private:
    HCRYPTKEY key_ = 0;
};

// The MD5's bytes of what is left to read of an open file, read in pieces
// into buffer: no mapping, no object but the hash. held is what buffer
// still holds of it when it all came in one piece, else 0. Empty when a
// read fails.
std::string Md5OfOpenFile(HANDLE file, char* buffer, DWORD size, DWORD& held);
std::string Md5OfOpenFile(HANDLE file);

// The head of a key blob: the blob's type, the RSA magic ("RSA1" public,
// "RSA2" private), the size and the public exponent (most significant
// byte first); the numbers follow it.
std::string RsaBlobHead(BYTE type, DWORD magic, unsigned bits, std::string_view exponent);

// A number written most significant byte first, as CryptoAPI holds it:
// reversed and zero-filled to width bytes.
std::string LittleEndian(std::string_view number, size_t width);

}  // namespace tw
