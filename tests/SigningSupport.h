#pragma once
// Signature files made the way a release makes them, for tests that put
// databases in place: with the development key (which every test build
// trusts) or with a key no build trusts.

#include "TestSupport.h"
#include "base/FileIo.h"
#include "refdb/ReferenceSignature.h"
#include "refdb/tool/Signing.h"
#include "update/UpdateOutcome.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
// Names the outcome where a case fails.
inline void PrintTo(TUpdateOutcome outcome, std::ostream* out) {
    static const char* const kNames[] = {"Installed",  "Unreachable", "CutOff",    "TooSlow",
                                         "ProxyCredentials", "NotSigned", "NotUsable", "BadVersion",
                                         "NotNewer",   "AlreadyInUse", "NotWritten", "NoSource", "Cancelled"};
    const size_t i = static_cast<size_t>(outcome);
    *out << (i < std::size(kNames) ? kNames[i] : "?");
}
inline void PrintTo(const TUpdateResult& result, std::ostream* out) {
    PrintTo(result.outcome, out);
    *out << " (offered " << result.offered.Text() << ", in use " << result.inUse.Text() << ")";
}
}  // namespace tw

namespace twtest {

inline const char kDevelopmentKey[] = "development-only-signing-key.pem";
inline const char kUnknownKey[] = "other-unknown-signing-key.pem";

// One signature line of data.
inline std::string SignatureLine(const std::string& data, const char* keyName = kDevelopmentKey,
                                 tw::TSignatureAlgorithm algorithm = tw::TSignatureAlgorithm::RsaSha256) {
    std::string id, signature, error;
    const std::string key = tw::ReadFileBytes(SourceDir() + "/tests/keys/" + keyName);
    EXPECT_TRUE(tw::SignData(key, algorithm, data, id, signature, error)) << error;
    return tw::FormatSignatureLine(algorithm, id, signature);
}

// A whole signature file of these lines.
inline std::string SignatureFile(const std::string& lines) {
    return std::string(tw::kSignatureFileHeader) + "\r\n" + lines;
}

// The signature file a release ships with data.
inline std::string SignatureOf(const std::string& data, const char* keyName = kDevelopmentKey) {
    return SignatureFile(SignatureLine(data, keyName));
}

}  // namespace twtest
