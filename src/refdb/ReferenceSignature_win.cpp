// The platform's half of ReferenceSignature.h on Windows: CryptoAPI. SHA-1
// and RSA are in the base provider of every system the program is for;
// SHA-256 needs the AES provider (Windows XP SP3 and later), which older
// systems lack, so the strongest algorithm is asked of the system.
//
// CryptoAPI holds numbers least significant byte first: the key blob's
// modulus and the signature it verifies are the reverse of what PKCS#1
// and the signature file write.
#include "refdb/ReferenceSignature.h"

#include "sys/CryptoApi.h"

namespace tw {

namespace {


DWORD ProviderTypeFor(TSignatureAlgorithm algorithm) {
    return algorithm == TSignatureAlgorithm::RsaSha256 ? PROV_RSA_AES : PROV_RSA_FULL;
}

ALG_ID HashFor(TSignatureAlgorithm algorithm) {
    return algorithm == TSignatureAlgorithm::RsaSha256 ? CALG_SHA_256 : CALG_SHA1;
}

std::string PublicKeyBlob(const TPublicKey& key) {
    const unsigned bits = key.Bits();
    return RsaBlobHead(PUBLICKEYBLOB, 0x31415352 /* "RSA1" */, bits, key.exponent) +
           LittleEndian(key.modulus, (bits + 7) / 8);
}

}  // namespace

TSignatureAlgorithm StrongestAlgorithm() {
    const TCryptProvider aes(PROV_RSA_AES);
    const TCryptHash sha256(aes.get(), CALG_SHA_256);
    return sha256.get() ? TSignatureAlgorithm::RsaSha256 : TSignatureAlgorithm::RsaSha1;
}

std::string Sha1Of(std::string_view bytes) {
    const TCryptProvider prov(PROV_RSA_FULL);
    TCryptHash hash(prov.get(), CALG_SHA1);
    if (!hash.Add(bytes)) return {};
    const std::string digest = hash.Value();
    return digest.size() == 20 ? digest : std::string();
}

bool VerifyRsa(TSignatureAlgorithm algorithm, const TPublicKey& key, std::string_view data,
               std::string_view signature) {
    if (algorithm == TSignatureAlgorithm::Unknown || key.exponent.size() > 4) return false;
    // PKCS#1 signatures are exactly as long as the modulus.
    if (signature.size() != (key.Bits() + 7) / 8) return false;
    const TCryptProvider prov(ProviderTypeFor(algorithm));
    const TCryptKey publicKey(prov.get(), PublicKeyBlob(key));
    TCryptHash hash(prov.get(), HashFor(algorithm));
    if (!publicKey.get() || !hash.get() || !hash.Add(data)) return false;
    const std::string reversed = LittleEndian(signature, signature.size());
    return CryptVerifySignatureA(hash.get(), reinterpret_cast<const BYTE*>(reversed.data()),
                                 static_cast<DWORD>(reversed.size()), publicKey.get(), nullptr, 0) != FALSE;
}

}  // namespace tw
