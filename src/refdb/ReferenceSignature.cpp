/*
 * Decides whether a signature file vouches for a block of data with RSA. The signature text is
 * split into lines of algorithm, key id and hex signature, and each line is judged against a list
 * of public keys; one verified line accepts the data. Keys come from PEM text by way of base64 and
 * a small DER reader, and are identified by the SHA-1 of their re-encoded modulus and exponent.
 * That id must be filled in before a key can match a line, which is why keys for verifying go
 * through LoadPublicKey. Parsers write their result at the end, so a refusal leaves the caller's
 * output as it was.
 */
#include "refdb/ReferenceSignature.h"

#include <algorithm>

namespace tw {

namespace {

// Two digits make one byte, so "0aFF" gives 0A FF. Empty text, an odd count of digits or any other
// character is refused, and bytes is then left unchanged.
bool DecodeHex(std::string_view hex, std::string& bytes) {
    if (hex.empty() || hex.size() % 2 != 0) return false;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    bytes = std::move(out);
    return true;
}

// Key ids are compared as plain strings in VerifySignatureFile, so an id typed in upper case has
// to be brought to one spelling first.
std::string LowerHex(std::string_view hex) {
    std::string out(hex);
    for (char& c : out)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Runs of blanks and tabs count as one gap, and a line of nothing else gives no words. The words
// are views into line and must not outlive its text.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Four digits are gathered into 24 bits and written out as three bytes: "TWFu" has the values 19,
// 22, 5 and 46, which together are 4D 61 6E, "Man". White space is skipped, because a PEM body is
// broken into lines.
bool DecodeBase64(std::string_view text, std::string& bytes) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    size_t padding = 0;
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = Base64Value(c);
        // Padding ends the data, so a digit after the first '=' is refused.
        if (v < 0 || padding != 0) return false;
        bits = (bits << 6) | static_cast<unsigned>(v);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // A single digit left over carries 6 bits, too few for a byte.
    if (count == 1 || padding > 2) return false;
    // Two digits hold 12 bits: the upper 8 are the byte and the lower 4 are filler. Three digits
    // hold 18 bits, two bytes and 2 bits of filler.
    if (count == 2) out += static_cast<char>(bits >> 4);
    if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    }
    bytes = std::move(out);
    return true;
}

// A reader of the few DER structures a key is made of. Every length is
// checked against what is left, so a broken key is refused, never read past.
class DerReader {
public:
    // Keeps a view, not a copy: the bytes must stay alive as long as the reader and whatever
    // contents it hands out.
    explicit DerReader(std::string_view der) : rest_(der) {}
    bool AtEnd() const { return rest_.empty(); }

    // The contents of the next element, which must have this tag.
    bool Next(unsigned char tag, std::string_view& contents) {
        // On any refusal the reader stays where it was, since rest_ moves on only after every
        // check has passed.
        if (rest_.size() < 2 || static_cast<unsigned char>(rest_[0]) != tag) return false;
        size_t length = static_cast<unsigned char>(rest_[1]);
        size_t head = 2;
        // A length byte below 0x80 is the length itself. Otherwise its lower 7 bits say how many
        // length bytes follow, highest first: 82 01 0A means two bytes, 0x010A, so 266 bytes of
        // contents after a head of 4.
        if (length & 0x80) {
            const size_t bytes = length & 0x7F;
            // A count of zero is the indefinite form, which DER does not allow. Four bytes at most
            // keep the value within a 32-bit size_t.
            if (bytes == 0 || bytes > 4 || rest_.size() < 2 + bytes) return false;
            length = 0;
            for (size_t i = 0; i < bytes; ++i) length = length << 8 | static_cast<unsigned char>(rest_[2 + i]);
            head += bytes;
        }
        // The head is known to fit by now, so this subtraction cannot wrap, whereas head + length
        // could with a 32-bit size_t.
        if (length > rest_.size() - head) return false;
        contents = rest_.substr(head, length);
        rest_.remove_prefix(head + length);
        return true;
    }

    // A non-negative INTEGER, without its leading zero bytes.
    bool Unsigned(std::string& value) {
        std::string_view v;
        // A set top bit makes a DER INTEGER negative, so it is refused. A positive number with
        // that bit set is written with a zero byte in front, which the next step strips; the last
        // byte always stays, so zero reads as one zero byte.
        if (!Next(0x02, v) || v.empty() || (static_cast<unsigned char>(v[0]) & 0x80)) return false;
        while (v.size() > 1 && v[0] == '\0') v.remove_prefix(1);
        value.assign(v);
        return true;
    }

private:
    std::string_view rest_;
};

// 1.2.840.113549.1.1.1, rsaEncryption.
constexpr char kRsaEncryptionOid[] = "\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01";

// Reads a SEQUENCE of modulus and exponent with nothing after either level. The whole key is
// replaced on success, with its id still empty; LoadPublicKey sets that afterwards.
bool ReadRsaPublicKey(std::string_view der, TPublicKey& key) {
    DerReader outer(der);
    std::string_view sequence;
    if (!outer.Next(0x30, sequence) || !outer.AtEnd()) return false;
    DerReader numbers(sequence);
    TPublicKey k;
    if (!numbers.Unsigned(k.modulus) || !numbers.Unsigned(k.exponent) || !numbers.AtEnd()) return false;
    // The sizes are counted without leading zeros: a modulus of at least 64 bytes, and a non-zero
    // exponent that fits in 32 bits.
    if (k.modulus.size() < 64 || k.exponent.size() > 4 || k.exponent == std::string(1, '\0')) return false;
    k.rsaPublicKeyDer.assign(der);
    key = std::move(k);
    return true;
}

}  // namespace

const char* AlgorithmName(TSignatureAlgorithm algorithm) {
    switch (algorithm) {
    case TSignatureAlgorithm::RsaSha1: return "rsa-sha1";
    case TSignatureAlgorithm::RsaSha256: return "rsa-sha256";
    case TSignatureAlgorithm::Unknown: break;
    }
    return "unknown";
}

// The match is exact, including case. Unknown is an answer rather than an error, so a line with an
// unfamiliar algorithm is still kept and reported.
TSignatureAlgorithm AlgorithmNamed(std::string_view name) {
    if (name == "rsa-sha256") return TSignatureAlgorithm::RsaSha256;
    if (name == "rsa-sha1") return TSignatureAlgorithm::RsaSha1;
    return TSignatureAlgorithm::Unknown;
}

namespace {

// The writing side of DerReader::Next. Contents below 128 bytes take one length byte; 266 bytes
// take 82 01 0A, the first byte giving the count of those that follow.
std::string DerElement(unsigned char tag, std::string_view contents) {
    std::string out(1, static_cast<char>(tag));
    const size_t n = contents.size();
    if (n < 0x80) {
        out += static_cast<char>(n);
    } else {
        std::string length;
        for (size_t v = n; v; v >>= 8) length.insert(length.begin(), static_cast<char>(v & 0xFF));
        out += static_cast<char>(0x80 | length.size());
        out += length;
    }
    out.append(contents);
    return out;
}

// Gives each number its one shortest form: extra zeros are dropped, then one is put back if the
// top bit is set, or the number would read as negative. An empty number is written as zero.
std::string DerUnsigned(std::string_view number) {
    while (number.size() > 1 && number[0] == '\0') number.remove_prefix(1);
    std::string contents;
    if (number.empty() || (static_cast<unsigned char>(number[0]) & 0x80)) contents += '\0';
    contents.append(number);
    return DerElement(0x02, contents);
}

}  // namespace

// Key ids are hashed over this encoding, so any change to it changes every id and the ids in
// existing signature files no longer match.
std::string RsaPublicKeyDer(std::string_view modulus, std::string_view exponent) {
    return DerElement(0x30, DerUnsigned(modulus) + DerUnsigned(exponent));
}

// Blank lines and lines whose first word starts with '#' are skipped, but still counted, so the
// numbers in messages are those an editor shows. One malformed line refuses the whole file. A
// header with no lines after it is well formed and gives an empty list.
bool ParseSignatureFile(std::string_view text, std::vector<TSignatureLine>& lines, std::string& error) {
    if (text.size() > kMaxSignatureFileLength) {
        error = "the signature file is longer than any signature file is";
        return false;
    }
    std::vector<TSignatureLine> out;
    bool header = false;
    size_t number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final newline, end is npos: substr has then taken all the rest, and the rest
        // must be cleared here, as end + 1 would wrap to 0 and the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> words = Words(line);
        if (words.empty() || words[0][0] == '#') continue;
        if (!header) {
            // The whole line is compared, not its words, so blanks around the header make it a
            // different line.
            if (line != kSignatureFileHeader) {
                error = "line " + std::to_string(number) + ": not a database signature file";
                return false;
            }
            header = true;
            continue;
        }
        TSignatureLine entry;
        entry.lineNumber = number;
        // The word count has to be tested first, because the other tests index into words.
        if (words.size() != 3 || !DecodeHex(words[2], entry.signature) || words[1].size() > 128 ||
            words[0].size() > 32) {
            error = "line " + std::to_string(number) + ": not \"ALGORITHM KEYID SIGNATURE\"";
            return false;
        }
        entry.algorithmName.assign(words[0]);
        entry.algorithm = AlgorithmNamed(words[0]);
        entry.keyId = LowerHex(words[1]);
        out.push_back(std::move(entry));
    }
    if (!header) {
        error = "not a database signature file";
        return false;
    }
    lines = std::move(out);
    return true;
}

std::string FormatSignatureLine(TSignatureAlgorithm algorithm, std::string_view keyId,
                                std::string_view signature) {
    return std::string(AlgorithmName(algorithm)) + " " + std::string(keyId) + " " + HexOf(signature) + "\r\n";
}

// Counts from the highest set bit and relies on the modulus having no leading zero byte: 128 bytes
// starting with 0x80 are 127 * 8 + 8 = 1024 bits, starting with 0x01 they are 1017.
unsigned TPublicKey::Bits() const {
    if (modulus.empty()) return 0;
    unsigned bits = static_cast<unsigned>(modulus.size() - 1) * 8;
    for (unsigned top = static_cast<unsigned char>(modulus[0]); top; top >>= 1) ++bits;
    return bits;
}

// Takes the first block with exactly this label and ignores the text around it. The end mark is
// looked for after the begin mark, and an empty body counts as no block.
bool PemBody(std::string_view pem, std::string_view label, std::string& der) {
    const std::string begin = "-----BEGIN " + std::string(label) + "-----";
    const std::string end = "-----END " + std::string(label) + "-----";
    const size_t b = pem.find(begin);
    if (b == std::string_view::npos) return false;
    const size_t from = b + begin.size();
    const size_t e = pem.find(end, from);
    if (e == std::string_view::npos) return false;
    return DecodeBase64(pem.substr(from, e - from), der) && !der.empty();
}

bool ParsePublicKeyPem(std::string_view pem, TPublicKey& key, std::string& error) {
    std::string der;
    if (!PemBody(pem, "PUBLIC KEY", der)) {
        error = "no \"BEGIN PUBLIC KEY\" block";
        return false;
    }
    DerReader outer(der);
    std::string_view info, algorithm, oid, bits;
    if (!outer.Next(0x30, info) || !outer.AtEnd()) {
        error = "not a public key";
        return false;
    }
    // The two fields are the algorithm, itself a SEQUENCE, and a BIT STRING that wraps the key
    // proper. All the views here point into der, and ReadRsaPublicKey copies what it keeps.
    DerReader fields(info);
    if (!fields.Next(0x30, algorithm) || !fields.Next(0x03, bits) || !fields.AtEnd()) {
        error = "not a public key";
        return false;
    }
    DerReader id(algorithm);
    // The size is given explicitly, less the terminator, to compare the identifier byte for byte.
    // Parameters that follow it inside the algorithm are not looked at.
    if (!id.Next(0x06, oid) || oid != std::string_view(kRsaEncryptionOid, sizeof kRsaEncryptionOid - 1)) {
        error = "not an RSA key";
        return false;
    }
    // The first byte of a BIT STRING counts the unused bits at its end. A key is whole bytes, so
    // it must be zero, and the DER starts after it.
    if (bits.empty() || bits[0] != '\0' || !ReadRsaPublicKey(bits.substr(1), key)) {
        error = "not a readable RSA key";
        return false;
    }
    return true;
}

bool ParsePrivateKeyPem(std::string_view pem, TPrivateKeyParts& key, std::string& error) {
    std::string der;
    if (!PemBody(pem, "RSA PRIVATE KEY", der)) {
        error = "no \"BEGIN RSA PRIVATE KEY\" block";
        return false;
    }
    DerReader outer(der);
    std::string_view sequence;
    TPrivateKeyParts k;
    std::string version;
    if (outer.Next(0x30, sequence) && outer.AtEnd()) {
        DerReader n(sequence);
        // The order of these calls is the order of the fields in the key. Version 0 is the
        // two-prime form; Unsigned leaves it as a single zero byte, hence the comparison with a
        // string of one.
        if (n.Unsigned(version) && version == std::string(1, '\0') && n.Unsigned(k.modulus) &&
            n.Unsigned(k.publicExponent) && n.Unsigned(k.privateExponent) && n.Unsigned(k.prime1) &&
            n.Unsigned(k.prime2) && n.Unsigned(k.exponent1) && n.Unsigned(k.exponent2) &&
            n.Unsigned(k.coefficient) && n.AtEnd()) {
            key = std::move(k);
            return true;
        }
    }
    error = "not a readable RSA private key";
    return false;
}

bool LoadPublicKey(std::string_view pem, TPublicKey& key, std::string& error) {
    TPublicKey k;
    if (!ParsePublicKeyPem(pem, k, error)) return false;
    // The hash is taken over the re-encoded numbers, not the bytes that were read, so the id
    // depends on modulus and exponent alone.
    k.id = HexOf(Sha1Of(RsaPublicKeyDer(k.modulus, k.exponent)));
    if (k.id.empty()) {
        error = "no SHA-1 on this system";
        return false;
    }
    key = std::move(k);
    return true;
}

// Every line gets a verdict, even after one has verified, so that Summary can report them all. A
// file that cannot be parsed returns with error set, no lines and accepted still false.
TSignatureVerdict VerifySignatureFile(std::string_view data, std::string_view signatureFile,
                                      const std::vector<TPublicKey>& keys,
                                      TSignatureAlgorithm strongest) {
    TSignatureVerdict verdict;
    std::vector<TSignatureLine> lines;
    if (!ParseSignatureFile(signatureFile, lines, verdict.error)) return verdict;
    for (const TSignatureLine& line : lines) {
        TLineVerdict v;
        v.lineNumber = line.lineNumber;
        v.algorithmName = line.algorithmName;
        v.keyId = line.keyId;
        const auto key = std::find_if(keys.begin(), keys.end(),
                                      [&](const TPublicKey& k) { return k.id == line.keyId; });
        // The algorithm is judged before the key: with RsaSha256 as strongest, an rsa-sha1 line is
        // reported as weaker whether or not its key is known, and its signature is never checked.
        // The comparison with strongest needs the enumerators to be declared from weak to strong.
        if (line.algorithm == TSignatureAlgorithm::Unknown) {
            v.result = TLineVerdict::UnknownAlgorithm;
        } else if (line.algorithm != strongest) {
            // A weaker line where a stronger check exists; a stronger one
            // this system cannot check is an unknown algorithm to it.
            v.result = line.algorithm < strongest ? TLineVerdict::WeakerThanSystem
                                                  : TLineVerdict::UnknownAlgorithm;
        } else if (key == keys.end()) {
            v.result = TLineVerdict::UnknownKey;
        } else if (VerifyRsa(line.algorithm, *key, data, line.signature)) {
            v.result = TLineVerdict::Verified;
            // Set and never taken back: a failing line before or after this one does not undo it.
            verdict.accepted = true;
        } else {
            v.result = TLineVerdict::Failed;
        }
        verdict.lines.push_back(std::move(v));
    }
    return verdict;
}

std::string TSignatureVerdict::Summary() const {
    if (!error.empty()) return "no signature: " + error;
    std::string text;
    for (const TLineVerdict& line : lines) {
        text += "line " + std::to_string(line.lineNumber) + ": " + line.algorithmName + " key " + line.keyId + ": ";
        switch (line.result) {
        case TLineVerdict::Verified: text += "verified"; break;
        case TLineVerdict::Failed: text += "does not verify"; break;
        case TLineVerdict::UnknownKey: text += "not a known key"; break;
        case TLineVerdict::WeakerThanSystem: text += "not used: this system checks a stronger algorithm"; break;
        case TLineVerdict::UnknownAlgorithm: text += "an algorithm this system cannot check"; break;
        }
        text += "\n";
    }
    if (lines.empty()) text = "no signature lines\n";
    return text;
}

// False covers every other outcome alike, from a malformed file to an unknown key;
// VerifySignatureFile gives the reasons.
bool IsSignedByKnownKey(std::string_view data, std::string_view signatureFile) {
    return VerifySignatureFile(data, signatureFile, BuiltInPublicKeys(), StrongestAlgorithm()).accepted;
}

// The PEM texts of the keys the build was given (TARNWICK_PUBLIC_KEYS).
#include "PublicKeys.inc"

const std::vector<TPublicKey>& BuiltInPublicKeys() {
    // Parsed and hashed on the first call, then shared for the rest of the run; the language makes
    // this initialisation happen once even with several threads.
    static const std::vector<TPublicKey> keys = [] {
        std::vector<TPublicKey> out;
        for (const char* pem : kBuiltInPublicKeyPems) {
            TPublicKey key;
            std::string error;
            // A text that does not load is left out, and lines signed with that key are then
            // reported as an unknown key.
            if (LoadPublicKey(pem, key, error)) out.push_back(std::move(key));
        }
        return out;
    }();
    return keys;
}

}  // namespace tw
