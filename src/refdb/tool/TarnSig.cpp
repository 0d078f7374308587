// tarnsig: the signature author's tool for Reference.dat. Built from the
// same code the program loads the database with, so what "check" and
// "dump" report is what the program will hold.

#include "base/Failure.h"
#include "base/FileIo.h"
#include "refdb/Crypt.h"
#include "refdb/DatabaseVersion.h"
#include "refdb/ReferenceCheck.h"
#include "refdb/ReferenceDatabase.h"
#include "refdb/ReferenceSignature.h"
#include "refdb/tool/Signing.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Some values quoted here are set further down, such as the 3072-bit default in Keygen and the
// sha256 default in Sign; change both places together.
const char kUsage[] =
    "usage: tarnsig [--key MULTIPLIER:ADDEND:STARTKEY] VERB ARGS\n"
    "\n"
    "  version NUMBER DATE PLAIN\n"
    "                    set the [Version] section of a plain signature file in\n"
    "                    place: NUMBER, 1 to 18 digits above 0, must be greater\n"
    "                    than the last release's, or the program refuses the\n"
    "                    update; DATE, YYYY-MM-DD, is the day of release\n"
    "  encipher [--version NUMBER --released DATE] IN OUT\n"
    "                    encipher a plain signature file into a database, its\n"
    "                    [Version] set first as by \"version\" when the two are\n"
    "                    given (IN stays as it is); OUT is replaced whole or, on\n"
    "                    any failure, left as it was\n"
    "  decipher IN OUT   decipher a database into its plain text\n"
    "  check FILE        report what in a database will not load as written;\n"
    "                    exit status 1 when there is any such problem, among\n"
    "                    them a database from which nothing loads and one\n"
    "                    without a [Version] that reads\n"
    "  dump FILE         the version (\"Version\", number and date, \"none\" or\n"
    "                    \"malformed\" and why), then the five tables as the\n"
    "                    program holds them after loading: table, index, key\n"
    "                    and value, tab-separated\n"
    "\n"
    "  keygen [--bits N] PRIVATE PUBLIC\n"
    "                    make an RSA key pair (default 3072 bits): PRIVATE as a\n"
    "                    PKCS#1 PEM file, which must not exist yet, PUBLIC as an\n"
    "                    X.509 PEM file. Keep PRIVATE out of any repository.\n"
    "  sign [--hash sha256|sha1] PRIVATE DATABASE\n"
    "                    add a signature line (default sha256) to DATABASE.sig,\n"
    "                    made anew if missing; a line of the same algorithm and\n"
    "                    key is replaced\n"
    "  verify [--public PUBLIC]... [--system sha1] DATABASE\n"
    "                    check DATABASE against DATABASE.sig as the program does:\n"
    "                    with the keys the program was built with, or the PUBLIC\n"
    "                    keys given; as a system whose strongest digest is sha1\n"
    "                    with --system sha1. Tells which line verified with which\n"
    "                    key, or why none did, and the database's version;\n"
    "                    exit status 1 when none did\n"
    "\n"
    "Without --key the program's own database key is used. Exit status 2 on\n"
    "errors; written files are replaced whole or, on failure, left as they were.\n";

// Goes to stderr, so that stdout holds results only, and returns the error status so that a verb
// can end with "return Usage()".
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Reads 1 to 5 decimal digits as a 16-bit number. The length limit keeps v at 99999 or less, so
// the sum cannot overflow before the range test: "65535" passes, "65536" and "000001" do not. On
// failure out is left alone.
bool ParseWord(const std::string& text, uint16_t& out) {
    if (text.empty() || text.size() > 5) return false;
    unsigned long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned long>(c - '0');
    }
    if (v > 0xFFFF) return false;
    out = static_cast<uint16_t>(v);
    return true;
}

// Splits at the first two colons: in "12:34:56" a is 2 and b is 5, which gives "12", "34" and
// "56". A third colon stays in the last part, where ParseWord refuses it as no digit.
bool ParseKey(const std::string& text, tw::TCipherKey& key) {
    const size_t a = text.find(':');
    const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) return false;
    // Filled aside and copied over only when all three parts have been read, so a bad text leaves
    // the caller's key whole.
    tw::TCipherKey k{};
    if (!ParseWord(text.substr(0, a), k.Multiplier) ||
        !ParseWord(text.substr(a + 1, b - a - 1), k.Addend) ||
        !ParseWord(text.substr(b + 1), k.StartKey))
        return false;
    key = k;
    return true;
}

// Written by length, not as a format string: percent signs and zero bytes in the text come out as
// they are.
void WriteOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// "--name value" options at the front of args, removed as they are read.
bool TakeOption(std::vector<std::string>& args, size_t at, const char* name, std::string& value) {
    // Both the name and a word after it must be there. An option that ends the list stays in args,
    // and the caller's count of arguments sees it.
    if (args.size() < at + 2 || args[at] != name) return false;
    value = args[at + 1];
    // With the pair gone, whatever followed it now stands at the same index, which is why callers
    // can loop with a fixed position of 1, just after the verb.
    args.erase(args.begin() + static_cast<long>(at), args.begin() + static_cast<long>(at) + 2);
    return true;
}

int Keygen(std::vector<std::string> args) {
    unsigned bits = 3072;
    std::string value;
    // Given more than once, the last --bits counts, though each is tested. Text that does not
    // begin with a number reads as 0 and fails the range test.
    while (TakeOption(args, 1, "--bits", value)) {
        bits = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        if (bits < 2048 || bits > 16384) {
            std::fprintf(stderr, "tarnsig: --bits wants 2048 to 16384\n");
            return 2;
        }
    }
    if (args.size() != 3) return Usage();
    // Asked before the key is generated, and only for PRIVATE; a PUBLIC file that is already there
    // is replaced.
    if (tw::FileSizeOf(args[1]) >= 0) {
        std::fprintf(stderr, "tarnsig: \"%s\" exists; a key is never written over\n", args[1].c_str());
        return 2;
    }
    std::string privatePem, publicPem, error;
    if (!tw::GenerateKeyPair(bits, privatePem, publicPem, error)) {
        std::fprintf(stderr, "tarnsig: %s\n", error.c_str());
        return 2;
    }
    // The public key is written first: if that throws, no private key file has been made, and a
    // second try is not turned away by the test above.
    tw::ReplaceFileBytes(args[2], publicPem);
    tw::ReplaceFileBytes(args[1], privatePem);
    // Both files are written by now, so a failure to read the public key back costs only the line
    // with its id, not the exit status.
    tw::TPublicKey key;
    if (tw::LoadPublicKey(publicPem, key, error))
        std::printf("key %s (%u bits)\n", key.id.c_str(), key.Bits());
    return 0;
}

int Sign(std::vector<std::string> args) {
    tw::TSignatureAlgorithm algorithm = tw::TSignatureAlgorithm::RsaSha256;
    std::string value;
    while (TakeOption(args, 1, "--hash", value)) {
        // The prefix makes the full algorithm name, so "sha256" is looked up as "rsa-sha256".
        algorithm = tw::AlgorithmNamed("rsa-" + value);
        if (algorithm == tw::TSignatureAlgorithm::Unknown) {
            std::fprintf(stderr, "tarnsig: --hash wants sha256 or sha1\n");
            return 2;
        }
    }
    if (args.size() != 3) return Usage();
    const std::string sigPath = args[2] + tw::kSignatureSuffix;
    // The signature covers the database's bytes as stored, not the deciphered text; Verify hands
    // over the same bytes.
    const std::string data = tw::ReadFileBytes(args[2]);
    std::string keyId, signature, error;
    // Signing comes before the .sig file is looked at, because the key id it yields decides which
    // old line is replaced. A failure here leaves that file untouched.
    if (!tw::SignData(tw::ReadFileBytes(args[1]), algorithm, data, keyId, signature, error)) {
        std::fprintf(stderr, "tarnsig: %s: %s\n", args[1].c_str(), error.c_str());
        return 2;
    }
    // The lines already there stay, but one of the same algorithm and key,
    // which signed an earlier state of the database.
    std::string text = std::string(tw::kSignatureFileHeader) + "\r\n";
    // A .sig file that does not parse ends the run with nothing written, since building on it
    // would lose the lines it holds.
    if (tw::FileSizeOf(sigPath) >= 0) {
        std::vector<tw::TSignatureLine> lines;
        if (!tw::ParseSignatureFile(tw::ReadFileBytes(sigPath), lines, error)) {
            std::fprintf(stderr, "tarnsig: %s: %s\n", sigPath.c_str(), error.c_str());
            return 2;
        }
        // A line is dropped only when both algorithm and key id match: signing with sha256 keeps
        // the same key's sha1 line. The algorithm is written back by the name the line carried.
        for (const tw::TSignatureLine& line : lines)
            if (line.algorithm != algorithm || line.keyId != keyId)
                text += line.algorithmName + " " + line.keyId + " " + tw::HexOf(line.signature) + "\r\n";
    }
    // The new line goes last, after those kept, and the whole file is then replaced in one step.
    text += tw::FormatSignatureLine(algorithm, keyId, signature);
    tw::ReplaceFileBytes(sigPath, text);
    std::printf("%s: %s line by key %s\n", sigPath.c_str(), tw::AlgorithmName(algorithm), keyId.c_str());
    return 0;
}

// The plain text is as long as the enciphered data, so one buffer of that size is enough, and
// empty data gives an empty string.
std::string DecipherBytes(const std::string& data, const tw::TCipherKey& key) {
    std::string plain(data.size(), '\0');
    tw::DecipherBuffer(data.data(), data.size(), plain.data(), key, plain.size());
    return plain;
}

std::string Decipher(const std::string& path, const tw::TCipherKey& key) {
    return DecipherBytes(tw::ReadFileBytes(path), key);
}

// "DATABASE: version ...", by the rules an update is let in by.
std::string VersionLine(const std::string& path, const std::string& data, const tw::TCipherKey& key) {
    // Deciphers the whole database in memory to find its version; path serves only as the label in
    // the text. Whether the version reads has no effect on Verify's exit status.
    const tw::TDatabaseVersion version = tw::ReadDatabaseVersion(DecipherBytes(data, key));
    switch (version.state) {
    case tw::TDatabaseVersion::State::Valid:
        return path + ": version " + std::to_string(version.number) + ", released " +
               tw::FormatReleaseDate(version.released) + "\n";
    case tw::TDatabaseVersion::State::Malformed:
        return path + ": version cannot be read: " + version.problem + "\n";
    case tw::TDatabaseVersion::State::None:
        break;
    }
    return path + ": no version (counts as 0; refused over any versioned database)\n";
}

int Verify(std::vector<std::string> args, const tw::TCipherKey& cipherKey) {
    std::vector<tw::TPublicKey> keys;
    // Starts as this system's own strongest algorithm; --system sha1 lowers it, to see the verdict
    // a system limited to SHA-1 would reach.
    tw::TSignatureAlgorithm strongest = tw::StrongestAlgorithm();
    std::string value, error;
    // Takes the two options in any order. Each --public adds a key, and the first that cannot be
    // read ends the run with status 2, before the database is looked at.
    for (;;) {
        if (TakeOption(args, 1, "--public", value)) {
            tw::TPublicKey key;
            if (!tw::LoadPublicKey(tw::ReadFileBytes(value), key, error)) {
                std::fprintf(stderr, "tarnsig: %s: %s\n", value.c_str(), error.c_str());
                return 2;
            }
            keys.push_back(std::move(key));
        } else if (TakeOption(args, 1, "--system", value)) {
            if (value != "sha1") return Usage();
            strongest = tw::TSignatureAlgorithm::RsaSha1;
        } else {
            break;
        }
    }
    if (args.size() != 2) return Usage();
    // The built-in keys are used only when no --public was given; they are not added to the keys
    // named.
    if (keys.empty()) keys = tw::BuiltInPublicKeys();
    const std::string sigPath = args[1] + tw::kSignatureSuffix;
    // A missing .sig file is a verdict, with status 1, not an error with status 2. It is handled
    // apart because reading the file would fail.
    if (tw::FileSizeOf(sigPath) < 0) {
        WriteOut(args[1] + ": NOT signed: no signature file " + sigPath + "\n");
        // The version where the database reads; the verdict stands either way.
        try {
            if (tw::FileSizeOf(args[1]) >= 0) WriteOut(VersionLine(args[1], tw::ReadFileBytes(args[1]), cipherKey));
        } catch (const std::exception&) {
        }
        return 1;
    }
    // Outside the try above, a database that cannot be read throws on to main, which returns 2.
    // The bytes are read once, so the verdict and the version line speak of the same state of the
    // file.
    const std::string data = tw::ReadFileBytes(args[1]);
    const tw::TSignatureVerdict verdict =
        tw::VerifySignatureFile(data, tw::ReadFileBytes(sigPath), keys, strongest);
    WriteOut(verdict.Summary());
    WriteOut(args[1] + (verdict.accepted ? ": signed by a known key\n" : ": NOT signed by a known key\n"));
    WriteOut(VersionLine(args[1], data, cipherKey));
    return verdict.accepted ? 0 : 1;
}

// NUMBER and DATE as "version" and "encipher --version" take them.
bool ParseVersionArguments(const std::string& numberText, const std::string& dateText, uint64_t& number,
                           tw::TReleaseDate& date) {
    // The number is tested first and the first fault ends the test, so only one message is
    // printed. Callers run this before they read the input file.
    if (!tw::ParseVersionNumber(numberText, number)) {
        std::fprintf(stderr, "tarnsig: version number \"%s\" is not a whole number of 1 to 18 digits above 0\n",
                     numberText.c_str());
        return false;
    }
    if (!tw::ParseReleaseDate(dateText, date)) {
        std::fprintf(stderr, "tarnsig: release date \"%s\" is not a day written YYYY-MM-DD, in 1900 or later\n",
                     dateText.c_str());
        return false;
    }
    return true;
}

// Control bytes no signature file holds and an enciphered one soon does:
// a database given by mistake is refused, not edited into garbage.
bool LooksPlain(const std::string& text) {
    for (const char ch : text) {
        // The cast matters where char is signed: a byte of 0x80 or above would be negative there,
        // fall under 0x20 and be refused, and with it text that has accented letters.
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1A) || c == 0x7F) return false;
    }
    return true;
}

// The plain text of path with its [Version] set; false, having said why,
// when it is not plain text.
bool WithVersion(const std::string& path, const std::string& plain, uint64_t number,
                 const tw::TReleaseDate& date, std::string& out) {
    if (!LooksPlain(plain)) {
        std::fprintf(stderr, "tarnsig: \"%s\" is not a plain signature file (enciphered? decipher it first)\n",
                     path.c_str());
        return false;
    }
    tw::VersionEdit edit = tw::SetDatabaseVersion(plain, number, date);
    // These notes do not stop the edit; they go to stdout before the caller has written anything.
    for (const size_t line : edit.ignoredLines)
        WriteOut(path + ":" + std::to_string(line) + ": note: [" + tw::kVersionSection +
                 "] a later Number= or Released=, which the program passes over; left as written\n");
    out = std::move(edit.text);
    return true;
}

// Expects the verb, NUMBER, DATE and PLAIN, four words in all. The arguments and the text are both
// tested before the file is replaced, so a refusal leaves it as it was.
int SetVersion(const std::vector<std::string>& args) {
    if (args.size() != 4) return Usage();
    uint64_t number = 0;
    tw::TReleaseDate date;
    if (!ParseVersionArguments(args[1], args[2], number, date)) return 2;
    std::string text;
    if (!WithVersion(args[3], tw::ReadFileBytes(args[3]), number, date, text)) return 2;
    tw::ReplaceFileBytes(args[3], text);
    WriteOut(args[3] + ": version " + std::to_string(number) + ", released " + tw::FormatReleaseDate(date) + "\n");
    return 0;
}

// Works in two ways: without a version the file goes straight through CipherFile; with one it is
// read, edited and enciphered in memory, and IN is never written.
int Encipher(std::vector<std::string> args, const tw::TCipherKey& key) {
    std::string numberText, dateText, value;
    bool haveNumber = false, haveDate = false;
    for (;;) {
        if (TakeOption(args, 1, "--version", value)) {
            numberText = value;
            haveNumber = true;
        } else if (TakeOption(args, 1, "--released", value)) {
            dateText = value;
            haveDate = true;
        } else {
            break;
        }
    }
    if (args.size() != 3) return Usage();
    // Flags, not empty texts, tell whether an option was given, so an empty --version value still
    // gets to the number test and its message.
    if (haveNumber != haveDate) {
        std::fprintf(stderr, "tarnsig: --version and --released go together\n");
        return 2;
    }
    if (!haveNumber) {
        // The last argument sets the direction: true enciphers, while main passes false to
        // decipher.
        tw::CipherFile(args[1], args[2], key, true);
        return 0;
    }
    uint64_t number = 0;
    tw::TReleaseDate date;
    if (!ParseVersionArguments(numberText, dateText, number, date)) return 2;
    std::string plain;
    if (!WithVersion(args[1], tw::ReadFileBytes(args[1]), number, date, plain)) return 2;
    // Sized from the edited text, which can differ in length from IN. OUT is touched only once the
    // whole result is ready.
    std::string enciphered(plain.size(), '\0');
    tw::EncipherBuffer(plain.data(), plain.size(), enciphered.data(), key, enciphered.size());
    tw::ReplaceFileBytes(args[2], enciphered);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes as stored: no LF to CR LF translation of the output.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The program's name is left out, so args[0] is the verb and the verb's own arguments begin at
    // 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    tw::TCipherKey key = tw::DatabaseKey();
    // --key is taken only ahead of the verb. It must be removed before the verb is read, or
    // "--key" itself would be taken for one.
    if (args.size() >= 2 && args[0] == "--key") {
        if (!ParseKey(args[1], key)) {
            std::fprintf(stderr, "tarnsig: bad key \"%s\"; want three numbers 0-65535 as M:A:S\n",
                         args[1].c_str());
            return 2;
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return Usage();
    // A reference into args, so it is bound after the erase above, which moves the elements. The
    // verbs that remove options work on their own copy and leave it valid.
    const std::string& verb = args[0];

    try {
        // Verbs without options have their argument count tested here, and a wrong count falls
        // through to Usage at the end. The others are called with any count and test it
        // themselves, once their options are gone.
        if (verb == "decipher" && args.size() == 3) {
            tw::CipherFile(args[1], args[2], key, false);
            return 0;
        }
        if (verb == "encipher") return Encipher(args, key);
        if (verb == "version") return SetVersion(args);
        if (verb == "check" && args.size() == 2) {
            // The check works on deciphered text, whereas dump below hands the stored bytes and
            // the key to the loader.
            const tw::CheckReport report = tw::CheckReferenceText(Decipher(args[1], key));
            WriteOut(tw::FormatCheckReport(report, args[1]));
            return report.Problems() == 0 ? 0 : 1;
        }
        if (verb == "keygen") return Keygen(args);
        if (verb == "sign") return Sign(args);
        if (verb == "verify") return Verify(args, key);
        if (verb == "dump" && args.size() == 2) {
            tw::ReferenceDatabase db;
            tw::LoadReferenceData(tw::ReadFileBytes(args[1]), key, db);
            WriteOut(tw::DumpVersion(db.Version) + tw::DumpTables(db));
            return 0;
        }
    } catch (const std::exception& e) {
        // Failures thrown by any verb end as status 2, which keeps status 1 for a completed check
        // or verify with a bad result.
        std::fprintf(stderr, "tarnsig: %s\n", e.what());
        return 2;
    }
    // Reached by an unknown verb, or by decipher, check or dump with the wrong number of
    // arguments.
    return Usage();
}
