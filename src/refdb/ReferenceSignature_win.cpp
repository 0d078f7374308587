// The platform's half of ReferenceSignature.h on Windows: CryptoAPI. SHA-1
// and RSA are in the base provider of every system the program is for;
// SHA-256 needs the AES provider (Windows XP SP3 and later), which older
// systems lack, so the strongest algorithm is asked of the system.
//
// CryptoAPI holds numbers least significant byte first: the key blob's
// modulus and the signature it verifies are the reverse of what PKCS#1
// and the signature file write.
#include "refdb/ReferenceSignature.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>

#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif
#ifndef PROV_RSA_AES
#define PROV_RSA_AES 24
#endif

namespace tw {

namespace {

class Provider {
public:
    explicit Provider(DWORD type) {
        if (!CryptAcquireContextA(&prov_, nullptr, nullptr, type, CRYPT_VERIFYCONTEXT)) prov_ = 0;
    }
    ~Provider() { if (prov_) CryptReleaseContext(prov_, 0); }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    HCRYPTPROV get() const { return prov_; }

private:
    HCRYPTPROV prov_ = 0;
};

class Hash {
public:
    Hash(HCRYPTPROV prov, ALG_ID alg) {
        if (!prov || !CryptCreateHash(prov, alg, 0, 0, &hash_)) hash_ = 0;
    }
    ~Hash() { if (hash_) CryptDestroyHash(hash_); }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    HCRYPTHASH get() const { return hash_; }

    bool Add(std::string_view data) {
        // CryptoAPI takes a DWORD's worth at a time.
        constexpr size_t kPiece = 1u << 24;
        while (!data.empty()) {
            const size_t n = std::min(data.size(), kPiece);
            if (!CryptHashData(hash_, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(n), 0))
                return false;
            data.remove_prefix(n);
        }
        return true;
    }

private:
    HCRYPTHASH hash_ = 0;
};

class Key {
public:
    Key(HCRYPTPROV prov, const std::string& blob) {
        if (!prov || !CryptImportKey(prov, reinterpret_cast<const BYTE*>(blob.data()),
                                     static_cast<DWORD>(blob.size()), 0, 0, &key_))
            key_ = 0;
    }
    ~Key() { if (key_) CryptDestroyKey(key_); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HCRYPTKEY get() const { return key_; }

private:
    HCRYPTKEY key_ = 0;
};

DWORD ProviderTypeFor(TSignatureAlgorithm algorithm) {
    return algorithm == TSignatureAlgorithm::RsaSha256 ? PROV_RSA_AES : PROV_RSA_FULL;
}

ALG_ID HashFor(TSignatureAlgorithm algorithm) {
    return algorithm == TSignatureAlgorithm::RsaSha256 ? CALG_SHA_256 : CALG_SHA1;
}

// A number most significant byte first, as CryptoAPI holds it: reversed
// and zero-filled to width bytes.
std::string LittleEndian(std::string_view number, size_t width) {
    std::string out(number.rbegin(), number.rend());
    out.resize(width, '\0');
    return out;
}

std::string PublicKeyBlob(const TPublicKey& key) {
    const unsigned bits = key.Bits();
    BLOBHEADER header{};
    header.bType = PUBLICKEYBLOB;
    header.bVersion = CUR_BLOB_VERSION;
    header.aiKeyAlg = CALG_RSA_SIGN;
    RSAPUBKEY rsa{};
    rsa.magic = 0x31415352;  // "RSA1"
    rsa.bitlen = bits;
    for (const char c : key.exponent) rsa.pubexp = rsa.pubexp << 8 | static_cast<unsigned char>(c);
    std::string blob(reinterpret_cast<const char*>(&header), sizeof header);
    blob.append(reinterpret_cast<const char*>(&rsa), sizeof rsa);
    blob += LittleEndian(key.modulus, (bits + 7) / 8);
    return blob;
}

}  // namespace

TSignatureAlgorithm StrongestAlgorithm() {
    const Provider aes(PROV_RSA_AES);
    const Hash sha256(aes.get(), CALG_SHA_256);
    return sha256.get() ? TSignatureAlgorithm::RsaSha256 : TSignatureAlgorithm::RsaSha1;
}

std::string Sha1Of(std::string_view bytes) {
    const Provider prov(PROV_RSA_FULL);
    Hash hash(prov.get(), CALG_SHA1);
    BYTE digest[20];
    DWORD length = sizeof digest;
    if (!hash.get() || !hash.Add(bytes) || !CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &length, 0) ||
        length != sizeof digest)
        return {};
    return std::string(reinterpret_cast<const char*>(digest), length);
}

bool VerifyRsa(TSignatureAlgorithm algorithm, const TPublicKey& key, std::string_view data,
               std::string_view signature) {
    if (algorithm == TSignatureAlgorithm::Unknown || key.exponent.size() > 4) return false;
    // PKCS#1 signatures are exactly as long as the modulus.
    if (signature.size() != (key.Bits() + 7) / 8) return false;
    const Provider prov(ProviderTypeFor(algorithm));
    const Key publicKey(prov.get(), PublicKeyBlob(key));
    Hash hash(prov.get(), HashFor(algorithm));
    if (!publicKey.get() || !hash.get() || !hash.Add(data)) return false;
    const std::string reversed = LittleEndian(signature, signature.size());
    return CryptVerifySignatureA(hash.get(), reinterpret_cast<const BYTE*>(reversed.data()),
                                 static_cast<DWORD>(reversed.size()), publicKey.get(), nullptr, 0) != FALSE;
}

}  // namespace tw
