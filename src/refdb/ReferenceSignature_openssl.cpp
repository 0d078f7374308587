// The platform's half of ReferenceSignature.h on the authors' machines and
// under the tests: OpenSSL's digests and RSA.
#include "refdb/ReferenceSignature.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace tw {

namespace {

const EVP_MD* DigestOf(TSignatureAlgorithm algorithm) {
    switch (algorithm) {
    case TSignatureAlgorithm::RsaSha1: return EVP_sha1();
    case TSignatureAlgorithm::RsaSha256: return EVP_sha256();
    case TSignatureAlgorithm::Unknown: break;
    }
    return nullptr;
}

}  // namespace

TSignatureAlgorithm StrongestAlgorithm() { return TSignatureAlgorithm::RsaSha256; }

std::string Sha1Of(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr)) return {};
    return std::string(reinterpret_cast<const char*>(digest), length);
}

bool VerifyRsa(TSignatureAlgorithm algorithm, const TPublicKey& key, std::string_view data,
               std::string_view signature) {
    const EVP_MD* md = DigestOf(algorithm);
    if (!md) return false;
    const auto* der = reinterpret_cast<const unsigned char*>(key.rsaPublicKeyDer.data());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        d2i_PublicKey(EVP_PKEY_RSA, nullptr, &der, static_cast<long>(key.rsaPublicKeyDer.size())),
        EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, pkey.get()) == 1 &&
           EVP_DigestVerifyUpdate(ctx.get(), data.data(), data.size()) == 1 &&
           EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                 signature.size()) == 1;
}

}  // namespace tw
