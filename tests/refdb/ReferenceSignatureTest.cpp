// The database signature: signed and checked with the platform's own
// cryptography (OpenSSL natively, CryptoAPI under Wine), against the
// development key pair and a second pair no build trusts.
#include "refdb/ReferenceSignature.h"

#include "TestSupport.h"
#include "base/FileIo.h"
#include "refdb/tool/Signing.h"

#include <gtest/gtest.h>

namespace {

using tw::TSignatureAlgorithm;

// Reads from the source tree's tests/keys, so the tests need that tree at run time and not only
// the built program.
std::string KeyFile(const std::string& name) {
    return tw::ReadFileBytes(twtest::SourceDir() + "/tests/keys/" + name);
}

// The id of the development key as `openssl rsa -pubin -RSAPublicKey_out
// -outform DER | sha1sum` gives it.
const char kDevelopmentKeyId[] = "da554cf47a4634762237c90b035aefdcd5d3d307";

// SetUp loads the public half of the development key and both private keys. Line signs data into
// one signature line and File puts the header above such lines, so a test builds the signature
// file it needs and checks it against `known`.
class ReferenceSignature : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure here keeps the test body from running, so no test goes on with an empty
        // `known`.
        ASSERT_TRUE(tw::LoadPublicKey(KeyFile("development-only-signing-key.pub.pem"), known, error)) << error;
        devPrivate = KeyFile("development-only-signing-key.pem");
        otherPrivate = KeyFile("other-unknown-signing-key.pem");
    }
    // The key id is not passed in: SignData fills it together with the signature. EXPECT is used
    // because ASSERT cannot return from a function that gives a value, so after a failed signing a
    // line is still formatted.
    std::string Line(const std::string& privatePem, TSignatureAlgorithm algorithm, const std::string& data) {
        std::string id, signature, error;
        EXPECT_TRUE(tw::SignData(privatePem, algorithm, data, id, signature, error)) << error;
        return tw::FormatSignatureLine(algorithm, id, signature);
    }
    // Ends only the header line; the lines passed in bring their own line ends.
    std::string File(const std::string& lines) {
        return std::string(tw::kSignatureFileHeader) + "\r\n" + lines;
    }
    tw::TPublicKey known;
    std::string devPrivate, otherPrivate;
};

TEST_F(ReferenceSignature, KeyReadsAsOpenSslSeesIt) {
    EXPECT_EQ(known.id, kDevelopmentKeyId);
    EXPECT_EQ(known.Bits(), 3072u);
    // 65537, high byte first. The length is given because the zero byte in the middle would
    // otherwise end the string after one byte.
    EXPECT_EQ(known.exponent, std::string("\x01\x00\x01", 3));
    const std::vector<tw::TPublicKey>& builtIn = tw::BuiltInPublicKeys();
    ASSERT_EQ(builtIn.size(), 1u) << "the build trusts the development key by default";
    EXPECT_EQ(builtIn[0].id, kDevelopmentKeyId);
}

TEST_F(ReferenceSignature, OnlyALineOfTheSystemsStrongestAlgorithmByAKnownKeyCounts) {
    // Line ends, a Ctrl-Z and a byte above 0x7f: text-mode or character handling on the way to the
    // digest could change these.
    const std::string data = "the database, every byte of it\r\n\x1a\xff";
    const std::string other = "another database\r\n";
    const std::string sha256 = Line(devPrivate, TSignatureAlgorithm::RsaSha256, data);
    const std::string sha1 = Line(devPrivate, TSignatureAlgorithm::RsaSha1, data);
    const std::string unknownKey = Line(otherPrivate, TSignatureAlgorithm::RsaSha256, data);
    const std::string otherData = Line(devPrivate, TSignatureAlgorithm::RsaSha256, other);
    std::string tampered = sha256;
    // Counted from the end, CR LF takes two characters, so this is the third-last hex digit. It
    // becomes another valid digit whatever it was, so the line still parses and only the signature
    // check can refuse it.
    tampered[tampered.size() - 5] = tampered[tampered.size() - 5] == '0' ? '1' : '0';
    // Well formed and under the known key's id, so the algorithm name alone sets it apart.
    const std::string newer = "rsa-sha512 " + std::string(kDevelopmentKeyId) + " 00ff\r\n";
    const auto S256 = TSignatureAlgorithm::RsaSha256, S1 = TSignatureAlgorithm::RsaSha1;
    struct Case {
        const char* name;
        std::string file;
        TSignatureAlgorithm system;
        // Judged for `data`, whichever data the lines were signed over.
        bool accepted;
    } cases[] = {
        {"both lines, a SHA-256 system", File(sha256 + sha1), S256, true},
        {"both lines, a SHA-1 system", File(sha256 + sha1), S1, true},
        {"SHA-1 only, a SHA-256 system does not settle for it", File(sha1), S256, false},
        {"SHA-256 only, a SHA-1 system cannot check it", File(sha256), S1, false},
        {"an unknown key", File(unknownKey), S256, false},
        {"an unknown key beside a known one", File(unknownKey + sha256), S256, true},
        {"a valid signature of another database", File(otherData), S256, false},
        {"one signature digit changed", File(tampered), S256, false},
        {"only an algorithm the program does not know", File(newer), S256, false},
        {"a newer algorithm beside a known one", File(newer + sha256), S256, true},
        {"comments and blank lines", "# made by the release\r\n\r\n" + File("\r\n" + sha256), S256, true},
        {"LF line ends", File(sha256.substr(0, sha256.size() - 2) + "\n"), S256, true},
        {"cut in the middle of the signature", File(sha256.substr(0, sha256.size() / 2)), S256, false},
        {"cut after the header", File(""), S256, false},
        {"empty", "", S256, false},
        {"no header", sha256, S256, false},
        {"garbage", std::string(300, '\x07'), S256, false},
        {"an HTML error page", "<html><body>404</body></html>", S256, false},
    };
    for (const Case& c : cases) {
        // `known` is the only key passed as trusted, which is what makes the second pair unknown.
        const tw::TSignatureVerdict verdict = tw::VerifySignatureFile(data, c.file, {known}, c.system);
        EXPECT_EQ(verdict.accepted, c.accepted) << c.name << "\n" << verdict.Summary();
    }
}

TEST_F(ReferenceSignature, SignatureFileParser) {
    // The length case adds the header to a comment line already as long as the limit. Comment
    // lines are otherwise accepted, so only the length can refuse it.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        size_t lines;
    } cases[] = {
        {"header only", File(""), true, 0},
        {"two lines", File("rsa-sha256 AB 00ff\r\nrsa-sha1 cd 0102\r\n"), true, 2},
        {"odd hex", File("rsa-sha256 ab 0ff\r\n"), false, 0},
        {"not hex", File("rsa-sha256 ab zz\r\n"), false, 0},
        {"two words", File("rsa-sha256 00ff\r\n"), false, 0},
        {"four words", File("rsa-sha256 ab 00 ff\r\n"), false, 0},
        {"another header", "Tarnwick database signature 2\r\n", false, 0},
        {"over the length limit", File(std::string(tw::kMaxSignatureFileLength, '#')), false, 0},
    };
    for (const Case& c : cases) {
        std::vector<tw::TSignatureLine> lines;
        std::string error;
        EXPECT_EQ(tw::ParseSignatureFile(c.text, lines, error), c.ok) << c.name;
        // The line count is compared only on success; a refusal must give a reason instead.
        if (c.ok) {
            EXPECT_EQ(lines.size(), c.lines) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
    std::vector<tw::TSignatureLine> lines;
    std::string error;
    // Stops the test on failure, since lines[0] is read next.
    ASSERT_TRUE(tw::ParseSignatureFile(File("rsa-sha256 AB 00ff\r\n"), lines, error));
    EXPECT_EQ(lines[0].keyId, "ab") << "ids compare in lower case";
    // The length keeps the leading zero byte; without it the expected string would be empty.
    EXPECT_EQ(lines[0].signature, std::string("\x00\xff", 2));
}

TEST_F(ReferenceSignature, KeysThatAreNotRsaPublicKeysAreRefused) {
    std::string pem = KeyFile("development-only-signing-key.pub.pem");
    struct Case {
        const char* name;
        // The cut body keeps the BEGIN line and some 33 characters of base64, then gets its END
        // line back, so the frame is whole and only the key inside is short.
        std::string pem;
    } cases[] = {
        {"empty", ""},
        {"a private key", devPrivate},
        {"no end line", pem.substr(0, pem.find("-----END"))},
        {"cut body", pem.substr(0, 60) + "\n-----END PUBLIC KEY-----\n"},
        {"not base64", "-----BEGIN PUBLIC KEY-----\n!!!!\n-----END PUBLIC KEY-----\n"},
    };
    for (const Case& c : cases) {
        tw::TPublicKey key;
        std::string error;
        EXPECT_FALSE(tw::LoadPublicKey(c.pem, key, error)) << c.name;
    }
}

}  // namespace
