#include "FuzzTargets.h"

#include "ReferenceModel.h"
#include "base/Locale.h"
#include "base/Text.h"
#include "base/VersionResource.h"
#include "check/CommandTarget.h"
#include "check/HostsFile.h"
#include "check/WinsockCatalog.h"
#include "quarantine/RegistryFile.h"
#include "ini/BigIniFile.h"
#include "refdb/Lookup.h"
#include "refdb/ReferenceCheck.h"
#include "refdb/ReferenceDatabase.h"
#include "refdb/ReferenceSignature.h"
#include "settings/Statistics.h"
#include "settings/StoredValues.h"
#include "update/HttpReply.h"
#include "update/ProxySettings.h"
#include "update/UpdateValidation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace twfuzz {

namespace {

std::string_view Text(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

void RequireSame(const tw::SignatureTable& table, const twmodel::Table& model) {
    Require(table.Count() == model.keys.size() && table.Values.size() == model.values.size());
    for (size_t i = 0; i < table.Count(); ++i) {
        Require(table.Keys[i] == model.keys[i]);
        Require(table.Values[i] == model.values[i]);
    }
}

size_t ModelSignatures(const twmodel::Tables& m) {
    return m.files.keys.size() + m.process.keys.size() + m.registry.keys.size() + m.cookies.keys.size();
}

const tw::TCipherKey kKey{46877, 12979, 27361};

std::string Enciphered(std::string_view text) {
    std::string enciphered(text.size(), '\0');
    tw::EncipherBuffer(text.data(), text.size(), enciphered.data(), kKey, enciphered.size());
    return enciphered;
}

// Flips the ASCII case of the letters that the bits of flip pick.
std::string Respell(std::string name, unsigned flip) {
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!(flip >> (i % 8) & 1)) continue;
        if (c >= 'a' && c <= 'z') name[i] = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') name[i] = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// Reads, writes and deletes that the input's bytes choose, on the indexed
// file and on the model of the plain one, which must answer alike.
void FuzzIniAgainstModel(std::string_view text) {
    tw::TBigIniFile ini = tw::TBigIniFile::FromText(text);
    twmodel::IniModel model(text);
    Require(ini.Text() == model.Text() && ini.Modified() == model.Modified());
    std::vector<std::string> sections = ini.ReadSections();
    sections.push_back("New");
    for (size_t i = 0; i + 2 < text.size() && i < 3 * 200; i += 3) {
        const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
        const std::string section = Respell(sections[a / 8 % sections.size()], b);
        const std::vector<std::string> keys = model.ReadSection(section);
        // A key of the section, or one that is not there (some with '=').
        const std::string key = b % 4 != 0 && !keys.empty()
                                    ? Respell(keys[b / 4 % keys.size()], static_cast<unsigned char>(text[i + 2]))
                                    : std::string(text.substr(i + 2, b % 3));
        switch (a % 8) {
            case 0: case 1: case 2:
                ini.DeleteKey(section, key);
                model.DeleteKey(section, key);
                break;
            case 3: case 4: {
                const std::string value(text.substr(i, b % 5 == 0 ? 300 : 2));
                ini.WriteString(section, key, value);
                model.WriteString(section, key, value);
                break;
            }
            case 5:
                if (b % 16 == 0) {
                    ini.EraseSection(section);
                    model.EraseSection(section);
                }
                break;
            default: {
                std::vector<std::string> got;
                ini.ReadSection(section, got);
                Require(got == keys);
                // Each key once, the first line of it answering.
                std::vector<std::pair<std::string, std::string>> want;
                for (const std::string& k : keys) {
                    bool seen = false;
                    for (const auto& p : want) seen = seen || tw::SameName(p.first, k);
                    if (!seen) want.emplace_back(k, model.ReadString(section, k, ""));
                }
                Require(ini.ReadSectionPairs(section) == want);
            }
        }
        const std::string found = model.ReadString(section, key, "\x01");
        Require(ini.ReadString(section, key, "\x01") == found);
        Require(ini.ValueExists(section, key) == (found != "\x01" || model.ReadString(section, key, "") == "\x01"));
        Require(ini.Modified() == model.Modified());
    }
    Require(ini.Text() == model.Text());
}

}  // namespace

// Parse, look up, change and print again: the paths a file's bytes reach.
void FuzzIni(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    tw::TBigIniFile ini = tw::TBigIniFile::FromText(text);
    const std::string once = ini.Text();
    const std::vector<std::string> sections = ini.ReadSections();
    // The first section of a name keeps it: no two names left alike.
    std::vector<std::string> upper;
    for (const std::string& s : sections) upper.push_back(tw::UpperCaseAscii(s));
    std::sort(upper.begin(), upper.end());
    Require(std::adjacent_find(upper.begin(), upper.end()) == upper.end());
    for (const std::string& section : sections) {
        std::vector<std::string> keys, lines;
        ini.ReadSection(section, keys);
        ini.ReadSectionValues(section, lines);
        Require(keys.size() == lines.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            Require(lines[i].size() <= tw::kMaxIniLineLength && lines[i].find('=') != std::string::npos);
            // The first line of a key answers for it.
            size_t first = 0;
            while (!tw::SameName(keys[first], keys[i])) ++first;
            Require(ini.ReadString(section, keys[i], "\x01") == tw::TextAfterEquals(lines[first]));
        }
        if (!keys.empty()) {
            // A written line is cut after 255 characters like a read one.
            ini.WriteString(section, keys.front(), "changed");
            const std::string written = (keys.front() + "=changed").substr(0, tw::kMaxIniLineLength);
            Require(ini.ReadString(section, keys.front(), "") == tw::TextAfterEquals(written));
        }
    }
    const std::string value(text.substr(0, 300));
    ini.WriteString("Fuzz", "key", value);
    // The rewrite form reads back as itself.
    const tw::TBigIniFile again = tw::TBigIniFile::FromText(once);
    Require(again.Text() == once);
    FuzzIniAgainstModel(text);
}

// The whole load of a deciphered database against the model of the
// straightforward load, and the lookups on what it made; and the load of
// the same database enciphered, which deciphers as it reads the lines.
void FuzzLoad(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    tw::ReferenceDatabase db, fromEnciphered;
    const tw::SignatureTotals totals = tw::FillTables(std::string(text), db);
    tw::LoadReferenceData(Enciphered(text), kKey, fromEnciphered);
    const twmodel::Tables model = twmodel::LoadModel(text);
    for (const tw::ReferenceDatabase* loaded : {&db, &fromEnciphered}) {
        RequireSame(loaded->FileTable, model.files);
        RequireSame(loaded->ChecksumTable, model.checksums);
        RequireSame(loaded->CookieTable, model.cookies);
        RequireSame(loaded->ProcessTable, model.process);
        RequireSame(loaded->RegistryTable, model.registry);
    }
    Require(totals.spyware == model.files.keys.size() && totals.process == model.process.keys.size() &&
            totals.registry == model.registry.keys.size());
    for (const tw::SignatureTable* t : {&db.FileTable, &db.ProcessTable, &db.RegistryTable, &db.ChecksumTable})
        for (const std::string_view key : t->Keys) {
            const int i = tw::FindSignature(key, t->Keys);
            Require(i >= 0 && tw::CompareKeys(t->Keys[static_cast<size_t>(i)], key) == 0);
        }
}

// Tarnwick.ini as the statistics and the settings read it.
void FuzzSettings(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    const tw::TBigIniFile ini = tw::TBigIniFile::FromText(text);
    for (const char separator : {'.', ','}) {
        bool lastScanRead = false;
        const tw::TStatistics stats = tw::ReadStatistics(ini, separator, &lastScanRead);
        Require(lastScanRead || !stats.HasLastScan());
        if (stats.HasLastScan()) {
            Require(tw::IsShowableDateTime(stats.LastScan));
            const tw::CivilTime t = tw::DecodeDateTime(stats.LastScan);
            Require(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 &&
                    t.minute < 60 && t.second < 60 && t.millisecond < 1000);
            Require(!tw::FormatDateTime(stats.LastScan).empty());
        }
        // What is written reads back as it was.
        tw::TBigIniFile copy = tw::TBigIniFile::FromText(text);
        tw::WriteStatistics(copy, stats, separator);
        const tw::TStatistics back =
            tw::ReadStatistics(tw::TBigIniFile::FromText(copy.Text()), separator, nullptr);
        Require(back.TotalScans == stats.TotalScans && back.ObjectsRemoved == stats.ObjectsRemoved &&
                back.ObjectsQuarantined == stats.ObjectsQuarantined);
        Require(back.HasLastScan() == stats.HasLastScan());
        if (stats.HasLastScan())
            Require(std::fabs(back.LastScan - stats.LastScan) <= 1e-9 * std::max(1.0, std::fabs(stats.LastScan)));
    }
    std::vector<std::string> keys;
    ini.ReadSection("Settings", keys);
    for (const std::string& key : keys) {
        const std::string value = ini.ReadString("Settings", key, "");
        tw::ParseStoredBool(value);
        tw::ParseStoredInt(value);
        const std::string stored = tw::RenderStoredString(value);
        Require(stored.size() == tw::Trim(value).size() || stored.size() == tw::Trim(value).size() + 2);
    }
    // Any eight bytes as a stored date-time: decoding never goes wrong.
    if (size >= 8) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        if (tw::IsShowableDateTime(raw)) Require(!tw::FormatDateTime(raw).empty());
        tw::DecodeDateTime(raw);
    }
}

// Downloaded bytes: taken as they come, and as the enciphered form of the
// input, which must be accepted exactly when the model loads a signature.
void FuzzUpdate(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    tw::IsUsableReferenceData(text, kKey);
    const bool usable = tw::IsUsableReferenceData(Enciphered(text), kKey);
    Require(usable == (ModelSignatures(twmodel::LoadModel(text)) > 0));
}

// What tarnsig check reports, held to what loads.
void FuzzCheck(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    const tw::CheckReport report = tw::CheckReferenceText(text);
    const std::string printed = tw::FormatCheckReport(report, "db");
    const twmodel::Tables model = twmodel::LoadModel(text);
    Require(report.totals.spyware == model.files.keys.size() &&
            report.totals.process == model.process.keys.size() &&
            report.totals.registry == model.registry.keys.size());
    // Nothing that loads nothing passes as clean.
    if (ModelSignatures(model) == 0) Require(report.Problems() > 0);
    Require((report.Problems() == 0) == (printed.size() >= 12 && printed.compare(printed.size() - 12, 12, "no problems\n") == 0));
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const tw::CheckFinding& f : report.findings) Require(f.line <= lines);
    Require(report.sections.size() == 5);
    Require(report.sections[0].entries == model.files.keys.size());
    Require(report.sections[1].entries == model.checksums.keys.size());
    Require(report.sections[3].entries == model.cookies.keys.size());
    Require(report.sections[4].entries == model.registry.keys.size());
    // The version tarnsig sets reads back as set, and touches no table.
    const tw::CheckReport set = tw::CheckReferenceText(tw::SetDatabaseVersion(text, 7, {2026, 12, 19}).text);
    Require(set.version.Valid() && set.version.number == 7 &&
            tw::FormatReleaseDate(set.version.released) == "2026-12-19");
    Require(set.totals.spyware == report.totals.spyware && set.totals.process == report.totals.process &&
            set.totals.registry == report.totals.registry);
}

// A signature file that parses writes back to one that parses to the same
// lines; the key readers refuse or read, and never read past their input.
void FuzzSignature(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    std::vector<tw::TSignatureLine> lines;
    std::string error;
    if (tw::ParseSignatureFile(text, lines, error)) {
        std::string again = std::string(tw::kSignatureFileHeader) + "\r\n";
        for (const tw::TSignatureLine& line : lines)
            again += line.algorithmName + " " + line.keyId + " " + tw::HexOf(line.signature) + "\r\n";
        std::vector<tw::TSignatureLine> back;
        Require(tw::ParseSignatureFile(again, back, error) && back.size() == lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            Require(back[i].keyId == lines[i].keyId && back[i].signature == lines[i].signature &&
                    back[i].algorithm == lines[i].algorithm);
        // No key is known: nothing may verify.
        Require(!tw::VerifySignatureFile("data", text, {}, tw::TSignatureAlgorithm::RsaSha256).accepted);
    } else {
        Require(!error.empty());
    }
    tw::TPublicKey key;
    if (tw::ParsePublicKeyPem(text, key, error)) Require(key.modulus.size() >= 64 && !key.exponent.empty());
    tw::TPrivateKeyParts parts;
    tw::ParsePrivateKeyPem(text, parts, error);
}

namespace {

// A URL the update may connect to: a plain host, a port it can name, a
// path that cannot end the request line early or start a header; and it
// reads back from its own text as itself.
void RequireSendable(const tw::THttpUrl& url) {
    Require(!url.host.empty() && url.port >= 1 && url.port <= 65535);
    Require(!url.path.empty() && url.path.front() == '/');
    for (const char c : url.path) {
        const unsigned char u = static_cast<unsigned char>(c);
        Require(u > 0x20 && u != 0x7F);
    }
    tw::THttpUrl again;
    Require(tw::ParseHttpUrl("http://" + url.Authority() + url.path, again));
    Require(again.host == url.host && again.port == url.port && again.path == url.path);
    for (const bool toProxy : {false, true}) {
        const std::string request = tw::HttpGetRequest(url, toProxy);
        Require(request.find("\r\n\r\n") == request.size() - 4);
        Require(std::count(request.begin(), request.end(), '\n') == 4);
    }
}

tw::THttpReplyReader ReadReply(std::string_view reply, size_t maxBody, bool byteWise) {
    tw::THttpReplyReader reader(maxBody);
    if (byteWise) {
        for (size_t i = 0; i < reply.size() && reader.state() != tw::THttpReplyReader::State::Refused; ++i)
            reader.Feed(reply.substr(i, 1));
    } else {
        reader.Feed(reply);
    }
    reader.Closed();
    return reader;
}

}  // namespace

// A reply as the socket brings it: the first byte is the bound on its body.
// Read whole or a byte at a time, it must end the same way; a body taken
// is within its bound; a redirect's Location, and the bytes themselves as
// a URL or a Location, resolve only to URLs that can be sent.
void FuzzHttp(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const size_t maxBody = data[0];
    const std::string_view reply = Text(data + 1, size - 1);
    const tw::THttpReplyReader whole = ReadReply(reply, maxBody, false);
    const tw::THttpReplyReader bytes = ReadReply(reply, maxBody, true);
    Require(whole.state() == bytes.state() && whole.state() != tw::THttpReplyReader::State::Reading);
    const tw::THttpUrl base{"updates.example", 8080, "/updates/spyware/reference.dat"};
    tw::THttpUrl url;
    if (whole.state() == tw::THttpReplyReader::State::Done) {
        Require(whole.Status() == 200 || whole.IsRedirect());
        Require(whole.Body() == bytes.Body() && whole.Body().size() <= maxBody);
        if (whole.IsRedirect() && tw::ResolveLocation(base, whole.Location(), url)) RequireSendable(url);
    }
    if (tw::ResolveLocation(base, reply, url)) RequireSendable(url);
    if (tw::ParseHttpUrl(reply, url)) RequireSendable(url);
}

// The proxy server value, the bypass list and a host, one to a line.
void FuzzProxy(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    const size_t first = text.find('\n');
    const std::string_view server = text.substr(0, first);
    const std::string_view rest = first == std::string_view::npos ? std::string_view() : text.substr(first + 1);
    const size_t second = rest.find('\n');
    const std::string_view bypass = rest.substr(0, second);
    const std::string host(second == std::string_view::npos ? std::string_view() : rest.substr(second + 1));

    tw::THttpUrl proxy;
    const bool parsed = tw::ParseProxyServer(server, proxy);
    if (parsed) {
        Require(proxy.path == "/");
        RequireSendable(proxy);
    }
    const bool bypassed = tw::IsProxyBypassed(bypass, host);
    // Another entry never takes a host off the list.
    Require(!bypassed || tw::IsProxyBypassed(std::string(bypass) + ";x", host));
    const tw::TProxySettings settings{true, std::string(server), std::string(bypass)};
    tw::THttpUrl chosen;
    Require(tw::ProxyFor(settings, host, chosen) == (parsed && !bypassed));
    // Without a star a pattern is a name; any name matches itself, in
    // either case, and with a star before or after it.
    if (bypass.find('*') == std::string_view::npos)
        Require(tw::MatchesWildcard(bypass, host) == tw::SameName(bypass, host));
    Require(tw::MatchesWildcard(host, host) && tw::MatchesWildcard(tw::UpperCaseAscii(host), host));
    Require(tw::MatchesWildcard("*" + host, host) && tw::MatchesWildcard(host + "*", host));
}

namespace {

// A tree made from raw bytes, so that writing meets names, types and data
// no file would hold: each step either adds a key below one listed before
// or a value to the last key.
std::vector<tw::TRegKeyNode> TreeFromBytes(std::string_view bytes) {
    std::vector<tw::TRegKeyNode> keys{{"HKEY_CLASSES_ROOT\\CLSID\\{F}", {}}};
    size_t at = 0;
    const auto take = [&](size_t length) {
        const std::string_view part = bytes.substr(std::min(at, bytes.size()), length);
        at += part.size();
        return std::string(part);
    };
    const auto number = [&] { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : 0u; };
    const uint32_t types[] = {0, 1, 2, 3, 4, 7, 11, 0x12345678};
    while (at < bytes.size()) {
        const unsigned op = number();
        if (op % 4 == 0) {
            const std::string parent = keys[(op / 4) % keys.size()].path;
            keys.push_back({parent + "\\" + take(number() % 16), {}});
        } else {
            const std::string name = take(number() % 16);
            const uint32_t type = types[(op / 4) % 8];
            keys.back().values.push_back({name, name.empty(), type, take(number())});
        }
    }
    return keys;
}

}  // namespace

// Read both ways: the input as a file (whatever reads writes as text that
// reads as the same keys, and that text is the one form written), and as
// a tree (whatever is written reads back exactly, else nothing is written).
void FuzzRegFile(const uint8_t* data, size_t size) {
    std::vector<tw::TRegKeyNode> keys;
    std::string error;
    if (tw::ParseRegistryFile(Text(data, size), keys, error)) {
        for (const tw::TRegKeyNode& key : keys) Require(tw::IsAtOrBelowKey(key.path, keys.front().path));
        const std::string text = tw::FormatRegistryFile(keys);
        std::vector<tw::TRegKeyNode> again;
        Require(!text.empty() && tw::ParseRegistryFile(text, again, error) && again == keys);
        Require(tw::FormatRegistryFile(again) == text);
    } else {
        Require(!error.empty() && keys.empty());
    }

    const std::vector<tw::TRegKeyNode> tree = TreeFromBytes(Text(data, size));
    const std::string text = tw::FormatRegistryFile(tree);
    // Values made here are short; only a deep path can outgrow its line.
    bool pathsFit = true;
    for (const tw::TRegKeyNode& key : tree) pathsFit = pathsFit && key.path.size() + 2 <= tw::kMaxRegistryLineLength;
    Require(text.empty() == !(tw::CheckRegistryTree(tree, error) && pathsFit));
    std::vector<tw::TRegKeyNode> back;
    Require(text.empty() || (tw::ParseRegistryFile(text, back, error) && back == tree));
}

// Read both ways: the input as a program file, whose reads must stay few
// and whose block is what the file holds, and as a version block itself.
void FuzzVersion(const uint8_t* data, size_t size) {
    int reads = 0;
    const tw::ReadAtFn read = [&](uint64_t offset, void* to, size_t length) -> size_t {
        ++reads;
        if (offset >= size) return 0;
        const size_t n = length < size - offset ? length : static_cast<size_t>(size - offset);
        std::memcpy(to, data + offset, n);
        return n;
    };
    std::string block;
    const tw::VersionResourceResult result = tw::ReadVersionResource(read, block);
    // Headers, the section table, two reads for each of three directories,
    // the data entry and the block.
    Require(reads <= 11);
    Require(result == tw::VersionResourceResult::Found ? block.size() >= 6 && block.size() <= 0x10000 : block.empty());
    for (const std::string_view b : {std::string_view(block), Text(data, size)}) {
        const std::string translation = tw::VersionTranslation(b);
        Require(translation.empty() || translation.size() == 8);
        for (const char* name : {"CompanyName", "FileDescription"})
            Require(tw::VersionString(b, translation, name).size() <= b.size());
    }
}

// A stored command line: the file said to be found is one the context
// said is a file, a blank line starts nothing, and however the line is
// made the questions asked stay few (each prefix tried, for the program
// and for a DLL it loads, in two folders, two spellings each).
void FuzzCommandTarget(const uint8_t* data, size_t size) {
    int asked = 0;
    const auto isFile = [](const std::string& path) {
        return !path.empty() && (path.size() + static_cast<unsigned char>(path.back())) % 3 == 0;
    };
    tw::TTargetContext context;
    context.isFile = [&](const std::string& path) { return ++asked, isFile(path); };
    context.expand = [](std::string_view name) -> std::optional<std::string> {
        if (name == "A") return std::string("C:\\A B");
        if (name == "E") return std::string();
        return std::nullopt;
    };
    context.searchFolders = {"C:\\W\\system32", "C:\\W"};
    const std::string_view line = Text(data, size);
    const tw::TCommandTarget t = tw::ParseCommandTarget(line, context);
    Require(asked <= 2 * (tw::kMaxPrefixesTried + 1) * 4);
    Require(t.state != tw::TTargetState::Found || isFile(t.file));
    const std::string stored = tw::Trim(line.substr(0, std::min(line.find('\0'), tw::kMaxCommandLineLength)));
    Require((t.state == tw::TTargetState::Empty) == stored.empty());
    Require(t.file.size() <= tw::kMaxCommandLineLength + 64 && t.arguments.size() <= tw::kMaxCommandLineLength + 1);
    const tw::TCommandTarget again = tw::ParseCommandTarget(line, context);
    Require(again.file == t.file && again.arguments == t.arguments && again.state == t.state);
}

void FuzzHosts(const uint8_t* data, size_t size) {
    const tw::THostsFile file = tw::ReadHostsFile(Text(data, size));
    Require(file.entries.size() <= tw::kMaxHostsEntries);
    size_t names = 0, line = 0;
    std::string again;
    bool whole = !file.cut;
    for (const tw::THostsEntry& entry : file.entries) {
        Require(entry.line > line && entry.text.size() <= tw::kMaxHostsLineLength);
        Require(entry.text.find('\n') == std::string::npos && entry.text.find(entry.address) != std::string::npos);
        Require(entry.kind == tw::THostsEntryKind::Malformed || !entry.names.empty());
        const bool v4 = tw::IsIPv4Address(entry.address), v6 = tw::IsIPv6Address(entry.address);
        Require(!(v4 && v6) && (entry.addressKind == tw::THostsAddressKind::None) == !(v4 || v6));
        line = entry.line;
        names += entry.names.size();
        whole = whole && entry.text.size() < tw::kMaxHostsLineLength;
        again += entry.text + "\n";
    }
    Require(names <= tw::kMaxHostsNames);
    // The lines as stored read again as the same entries.
    if (!whole) return;
    const tw::THostsFile back = tw::ReadHostsFile(again);
    Require(back.entries.size() == file.entries.size());
    for (size_t i = 0; i < back.entries.size(); ++i) {
        Require(back.entries[i].address == file.entries[i].address && back.entries[i].names == file.entries[i].names);
        Require(back.entries[i].kind == file.entries[i].kind && back.entries[i].line == i + 1);
    }
}

void FuzzCatalog(const uint8_t* data, size_t size) {
    const std::string_view value = Text(data, size);
    const tw::TCatalogItem item = tw::ReadPackedCatalogItem(value);
    Require(item.providerPath.size() <= tw::kCatalogPathLength && item.providerPath.find('\0') == std::string::npos);
    // At most three bytes of UTF-8 for each unit.
    Require(item.protocolName.size() <= 3 * tw::kProtocolNameUnits && item.protocolName.find('\0') == std::string::npos);
    Require(!item.whole || (size == tw::kPackedCatalogItemLength && item.chainLength >= 0 && item.chainLength <= 7));
    // One byte less or one more is whole only at the item's own length.
    if (size > 0)
        Require(!tw::ReadPackedCatalogItem(value.substr(0, size - 1)).whole || size - 1 == tw::kPackedCatalogItemLength);
    Require(!tw::ReadPackedCatalogItem(std::string(value) + "x").whole || size + 1 == tw::kPackedCatalogItemLength);
}

}  // namespace twfuzz
