#pragma once
// The detached signature of a reference database: Reference.dat.sig beside
// Reference.dat. The database decides what Repair ends, moves and deletes,
// so the program takes a new one only when a key built into it vouches for
// every byte of it.
//
// The file is text, one signature to a line, so that a second key can sign
// before the first is retired and a stronger algorithm can be added while
// older systems still find a line they can check:
//
//   Tarnwick database signature 1
//   rsa-sha256 <key id> <signature in hex>
//   rsa-sha1 <key id> <signature in hex>
//
// A signature is RSA with PKCS#1 v1.5 padding over the digest of the whole
// database file as stored; its hex is the signature's bytes as PKCS#1 writes
// them (most significant first). A key id is the key's identifier as X.509
// gives it: the SHA-1 of the key's DER encoding (RSAPublicKey), in hex.
// Lines of other algorithms are kept for systems that know them; blank
// lines and lines starting with "#" are comments.
//
// Which lines count: those of the strongest algorithm the system can check
// (rsa-sha256 from Windows XP SP3 on, rsa-sha1 on Windows 98 and NT 4.0).
// A system that has SHA-256 never settles for a SHA-1 line, so stripping the
// strong lines from a file cannot bring the check down to the weak one. The
// database is accepted when one counted line verifies with a known key.
//
// Portable: the parsers here read outside bytes and are fuzzed; digests and
// RSA are the platform's (ReferenceSignature_win.cpp: CryptoAPI;
// ReferenceSignature_openssl.cpp: OpenSSL, for the tool and the tests).

#include "base/Text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

inline constexpr char kSignatureFileHeader[] = "Tarnwick database signature 1";
inline constexpr char kSignatureSuffix[] = ".sig";
// Far more than a line for every key and algorithm a release would carry.
inline constexpr size_t kMaxSignatureFileLength = 64 * 1024;

enum class TSignatureAlgorithm { Unknown, RsaSha1, RsaSha256 };

const char* AlgorithmName(TSignatureAlgorithm algorithm);  // "rsa-sha256"
TSignatureAlgorithm AlgorithmNamed(std::string_view name);  // Unknown for others

struct TSignatureLine {
    size_t lineNumber = 0;
    std::string algorithmName;  // as written
    TSignatureAlgorithm algorithm = TSignatureAlgorithm::Unknown;
    std::string keyId;          // lower-case hex
    std::string signature;      // bytes, most significant first
};

// The lines of a signature file. False, with why in error, when the file is
// no signature file: too long, no header, a line that is not
// "ALGORITHM KEYID HEX" with an even number of hex digits.
bool ParseSignatureFile(std::string_view text, std::vector<TSignatureLine>& lines, std::string& error);

// "rsa-sha256 <id> <hex>" with CR LF, ready to be appended to a file.
std::string FormatSignatureLine(TSignatureAlgorithm algorithm, std::string_view keyId,
                                std::string_view signature);

// An RSA public key as the program holds it.
struct TPublicKey {
    std::string id;        // see above
    std::string modulus;   // bytes, most significant first, no leading zero
    std::string exponent;  // likewise
    std::string rsaPublicKeyDer;
    unsigned Bits() const;
};

// Reads a "-----BEGIN PUBLIC KEY-----" PEM text (X.509 SubjectPublicKeyInfo
// of an RSA key). The id is left empty: it needs a digest (KeyIdOf).
bool ParsePublicKeyPem(std::string_view pem, TPublicKey& key, std::string& error);

// An RSA private key as PKCS#1 writes it ("-----BEGIN RSA PRIVATE KEY-----"),
// each number most significant byte first with no leading zero.
struct TPrivateKeyParts {
    std::string modulus, publicExponent, privateExponent, prime1, prime2, exponent1, exponent2,
        coefficient;
};
bool ParsePrivateKeyPem(std::string_view pem, TPrivateKeyParts& key, std::string& error);

// The contents between the armour lines of a PEM text with this label,
// decoded; false when there is none or it is not base64.
bool PemBody(std::string_view pem, std::string_view label, std::string& der);

// The DER encoding (RSAPublicKey) of the numbers, as key ids are made of.
std::string RsaPublicKeyDer(std::string_view modulus, std::string_view exponent);

// ---- the platform's half

// The strongest algorithm this system can check.
TSignatureAlgorithm StrongestAlgorithm();
// SHA-1 of bytes, for key ids.
std::string Sha1Of(std::string_view bytes);
// Whether signature (most significant byte first) is key's RSA PKCS#1 v1.5
// signature of data's digest under algorithm.
bool VerifyRsa(TSignatureAlgorithm algorithm, const TPublicKey& key, std::string_view data,
               std::string_view signature);

// ---- the check

// The keys the program was built with (a build setting), ids filled in.
const std::vector<TPublicKey>& BuiltInPublicKeys();

// A public key from its PEM text, with its id; false, with why, otherwise.
bool LoadPublicKey(std::string_view pem, TPublicKey& key, std::string& error);

struct TLineVerdict {
    size_t lineNumber = 0;
    std::string algorithmName;
    std::string keyId;
    enum { Verified, Failed, UnknownKey, WeakerThanSystem, UnknownAlgorithm } result = Failed;
};

struct TSignatureVerdict {
    bool accepted = false;
    std::string error;  // when the signature file itself is unreadable
    std::vector<TLineVerdict> lines;
    // One line for a person: which line verified with which key, or why none did.
    std::string Summary() const;
};

// Checks data against the signature file text with keys, counting only
// lines of algorithm strongest (see above).
TSignatureVerdict VerifySignatureFile(std::string_view data, std::string_view signatureFile,
                                      const std::vector<TPublicKey>& keys,
                                      TSignatureAlgorithm strongest);

// The program's check: the built-in keys, this system's strongest algorithm.
bool IsSignedByKnownKey(std::string_view data, std::string_view signatureFile);

}  // namespace tw
