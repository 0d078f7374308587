// Signing with CryptoAPI, for checking that what it writes (least
// significant byte first) is what OpenSSL reads, and the reverse. Keys are
// made with the native tool.
#include "refdb/tool/Signing.h"

#include "sys/CryptoApi.h"

namespace tw {

namespace {

// Packs the key as one run of bytes: the head with bit length and public exponent, then the
// numbers in the fixed order an RSA2 private key blob has. No field carries its own length, so a
// changed order or width would shift the ones after it.
std::string PrivateKeyBlob(const TPrivateKeyParts& k) {
    TPublicKey shape;
    shape.modulus = k.modulus;
    const unsigned bits = shape.Bits();
    // Both widths round up: a 3072-bit modulus gives 384 and 192 bytes, a 2047-bit one 256 and
    // 128.
    const size_t full = (bits + 7) / 8, half = (bits + 15) / 16;
    std::string blob = RsaBlobHead(PRIVATEKEYBLOB, 0x32415352 /* "RSA2" */, bits, k.publicExponent);
    blob += LittleEndian(k.modulus, full);
    blob += LittleEndian(k.prime1, half);
    blob += LittleEndian(k.prime2, half);
    blob += LittleEndian(k.exponent1, half);
    blob += LittleEndian(k.exponent2, half);
    blob += LittleEndian(k.coefficient, half);
    blob += LittleEndian(k.privateExponent, full);
    return blob;
}

}  // namespace

bool GenerateKeyPair(unsigned, std::string&, std::string&, std::string& error) {
    error = "keys are made with the tool built on Linux (OpenSSL)";
    return false;
}

bool SignData(std::string_view privatePem, TSignatureAlgorithm algorithm, std::string_view data,
              std::string& keyId, std::string& signature, std::string& error) {
    TPrivateKeyParts parts;
    if (!ParsePrivateKeyPem(privatePem, parts, error)) return false;
    if (algorithm == TSignatureAlgorithm::Unknown) {
        error = "not an algorithm this tool signs with";
        return false;
    }
    const bool sha256 = algorithm == TSignatureAlgorithm::RsaSha256;
    // SHA-256 needs the AES provider type; the plain RSA type serves for SHA-1.
    const TCryptProvider prov(sha256 ? PROV_RSA_AES : PROV_RSA_FULL);
    const TCryptKey key(prov.get(), PrivateKeyBlob(parts));
    TCryptHash hash(prov.get(), sha256 ? CALG_SHA_256 : CALG_SHA1);
    DWORD length = 0;
    std::string out;
    // With no buffer given, the call only reports the signature's length; a missing key or failed
    // hash stops the chain before it.
    bool ok = key.get() && hash.Add(data) && CryptSignHashA(hash.get(), AT_SIGNATURE, nullptr, 0, nullptr, &length);
    if (ok) {
        out.resize(length);
        ok = CryptSignHashA(hash.get(), AT_SIGNATURE, nullptr, 0, reinterpret_cast<BYTE*>(out.data()), &length) != FALSE;
        out.resize(length);
    }
    if (!ok) {
        error = "CryptoAPI could not sign with this key";
        return false;
    }
    keyId = HexOf(Sha1Of(RsaPublicKeyDer(parts.modulus, parts.publicExponent)));
    // Copied backwards, so that the most significant byte comes first.
    signature.assign(out.rbegin(), out.rend());
    return true;
}

}  // namespace tw
