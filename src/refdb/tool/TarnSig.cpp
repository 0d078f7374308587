// tarnsig: the signature author's tool for Reference.dat. Built from the
// same code the program loads the database with, so what "check" and
// "dump" report is what the program will hold.

#include "base/Failure.h"
#include "base/FileIo.h"
#include "refdb/Crypt.h"
#include "refdb/ReferenceCheck.h"
#include "refdb/ReferenceDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char kUsage[] =
    "usage: tarnsig [--key MULTIPLIER:ADDEND:STARTKEY] VERB ARGS\n"
    "\n"
    "  encipher IN OUT   encipher a plain signature file into a database; OUT is\n"
    "                    replaced whole or, on any failure, left as it was\n"
    "  decipher IN OUT   decipher a database into its plain text\n"
    "  check FILE        report what in a database will not load as written;\n"
    "                    exit status 1 when there is any such problem, among\n"
    "                    them a database from which nothing loads\n"
    "  dump FILE         the five tables as the program holds them after loading:\n"
    "                    table, index, key and value, tab-separated\n"
    "\n"
    "Without --key the program's own database key is used.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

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

bool ParseKey(const std::string& text, tw::TCipherKey& key) {
    const size_t a = text.find(':');
    const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) return false;
    tw::TCipherKey k{};
    if (!ParseWord(text.substr(0, a), k.Multiplier) ||
        !ParseWord(text.substr(a + 1, b - a - 1), k.Addend) ||
        !ParseWord(text.substr(b + 1), k.StartKey))
        return false;
    key = k;
    return true;
}

std::string Decipher(const std::string& path, const tw::TCipherKey& key) {
    const std::string data = tw::ReadFileBytes(path);
    std::string plain(data.size(), '\0');
    tw::DecipherBuffer(data.data(), data.size(), plain.data(), key, plain.size());
    return plain;
}

void WriteOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes as stored: no LF to CR LF translation of the output.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    tw::TCipherKey key = tw::DatabaseKey();
    if (args.size() >= 2 && args[0] == "--key") {
        if (!ParseKey(args[1], key)) {
            std::fprintf(stderr, "tarnsig: bad key \"%s\"; want three numbers 0-65535 as M:A:S\n",
                         args[1].c_str());
            return 2;
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return Usage();
    const std::string& verb = args[0];

    try {
        if ((verb == "encipher" || verb == "decipher") && args.size() == 3) {
            tw::CipherFile(args[1], args[2], key, verb == "encipher");
            return 0;
        }
        if (verb == "check" && args.size() == 2) {
            const tw::CheckReport report = tw::CheckReferenceText(Decipher(args[1], key));
            WriteOut(tw::FormatCheckReport(report, args[1]));
            return report.Problems() == 0 ? 0 : 1;
        }
        if (verb == "dump" && args.size() == 2) {
            tw::ReferenceDatabase db;
            tw::LoadReferenceData(tw::ReadFileBytes(args[1]), key, db);
            WriteOut(tw::DumpTables(db));
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnsig: %s\n", e.what());
        return 2;
    }
    return Usage();
}
