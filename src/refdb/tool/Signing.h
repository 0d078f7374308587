#pragma once
// The signing half of the database signature, for the authors' tool only:
// the program itself holds public keys and never signs. Natively through
// OpenSSL (keys are made there); on Windows through CryptoAPI, so that a
// signature CryptoAPI wrote can be checked against one OpenSSL checks.

#include "refdb/ReferenceSignature.h"

#include <string>
#include <string_view>

namespace tw {

// A new RSA key pair: the private key as PKCS#1 PEM ("RSA PRIVATE KEY"),
// the public key as X.509 PEM ("PUBLIC KEY").
bool GenerateKeyPair(unsigned bits, std::string& privatePem, std::string& publicPem, std::string& error);

// The signature of data under the private key, and the id of its public key.
bool SignData(std::string_view privatePem, TSignatureAlgorithm algorithm, std::string_view data,
              std::string& keyId, std::string& signature, std::string& error);

}  // namespace tw
