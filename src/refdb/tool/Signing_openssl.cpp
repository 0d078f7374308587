/*
 * Makes RSA key pairs and signs data with OpenSSL, handing results back as strings. Key generation
 * writes both halves to memory BIOs and copies them out. Signing reads the same PEM twice: once
 * into plain numbers, from which the key id is built, and once into the OpenSSL key that signs.
 * The output strings are assigned only after every step that can fail, so a false return leaves
 * them untouched.
 */
#include "refdb/tool/Signing.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace tw {

namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

std::string Contents(BIO* bio) {
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes are copied while the BIO still
    // lives.
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

// Null marks an algorithm not handled here; SignData must refuse it, since EVP_DigestSignInit may
// take a null digest as the key's default.
const EVP_MD* DigestOf(TSignatureAlgorithm algorithm) {
    if (algorithm == TSignatureAlgorithm::RsaSha256) return EVP_sha256();
    if (algorithm == TSignatureAlgorithm::RsaSha1) return EVP_sha1();
    return nullptr;
}

}  // namespace

bool GenerateKeyPair(unsigned bits, std::string& privatePem, std::string& publicPem, std::string& error) {
    PKey key(EVP_RSA_gen(bits), EVP_PKEY_free);
    Bio priv(BIO_new(BIO_s_mem()), BIO_free), pub(BIO_new(BIO_s_mem()), BIO_free);
    if (!key || !priv || !pub ||
        !PEM_write_bio_PrivateKey_traditional(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) ||
        !PEM_write_bio_PUBKEY(pub.get(), key.get())) {
        error = "the key pair could not be made";
        return false;
    }
    privatePem = Contents(priv.get());
    publicPem = Contents(pub.get());
    return true;
}

bool SignData(std::string_view privatePem, TSignatureAlgorithm algorithm, std::string_view data,
              std::string& keyId, std::string& signature, std::string& error) {
    TPrivateKeyParts parts;
    if (!ParsePrivateKeyPem(privatePem, parts, error)) return false;
    // The BIO reads the caller's bytes in place, and the explicit length spares them a terminator.
    Bio in(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())), BIO_free);
    PKey key(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    const EVP_MD* md = DigestOf(algorithm);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA || !md) {
        error = "not an RSA private key";
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    // Final without a buffer only reports the largest size: 256 bytes for a 2048-bit key.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1 ||
        EVP_DigestSignUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestSignFinal(ctx.get(), nullptr, &length) != 1) {
        error = "the signature could not be made";
        return false;
    }
    std::string out(length, '\0');
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length) != 1) {
        error = "the signature could not be made";
        return false;
    }
    out.resize(length);
    // The id hashes the public key with SHA-1 whichever digest signs.
    keyId = HexOf(Sha1Of(RsaPublicKeyDer(parts.modulus, parts.publicExponent)));
    signature = std::move(out);
    return true;
}

}  // namespace tw
