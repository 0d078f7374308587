#include "refdb/ReferenceCheck.h"

#include "base/Locale.h"
#include "base/Text.h"
#include "ini/BigIniFile.h"
#include "refdb/Lookup.h"

#include <cctype>
#include <map>
#include <set>

namespace tw {

namespace {

const char* const kSections[] = {kFilesSection, kChecksumsSection, kOtherKillSection, kCookiesSection,
                                 kRegistrySection};

int KnownSection(std::string_view name) {
    for (int i = 0; i < 5; ++i)
        if (SameName(name, kSections[i])) return i;
    return -1;
}

// The five table sections and [Version]: every section the program reads.
bool ReadByProgram(std::string_view name) {
    return KnownSection(name) >= 0 || SameName(name, kVersionSection);
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A run of exactly 32 hex digits: a longer run is a typo, not a digest.
bool HoldsDigest(std::string_view value) {
    size_t run = 0;
    for (size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && IsHex(value[i])) {
            ++run;
            continue;
        }
        if (run == 32) return true;
        run = 0;
    }
    return false;
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

struct SectionState {
    std::string name;
    size_t firstLine = 0;
    int known = -1;          // index into kSections, or -1
    bool duplicate = false;
    bool version = false;    // the [Version] section the program reads
    size_t entries = 0;
    std::map<std::string, size_t> keys;  // normalised key -> first line
};

}  // namespace

size_t CheckReport::Problems() const {
    size_t n = 0;
    for (const CheckFinding& f : findings) n += f.problem ? 1 : 0;
    return n;
}

CheckReport CheckReferenceText(std::string_view text) {
    CheckReport report;
    auto add = [&](size_t line, const std::string& section, std::string message, bool problem) {
        report.findings.push_back({line, section, std::move(message), problem});
    };

    TIniLineReader reader(text);
    const size_t end = reader.TextEnd();
    if (end + 1 < text.size())  // a final 0x1A is the old end-of-file mark
        add(0, "", "byte 0x1A at offset " + std::to_string(end) + " ends the text; the " +
                       std::to_string(text.size() - end - 1) + " bytes after it are ignored",
            true);

    std::vector<SectionState> sections;
    std::map<std::string, size_t> firstOfName;  // upper-cased name -> index in sections
    SectionState* current = nullptr;
    std::map<std::string, size_t> checksumNames;  // upper-cased -> line
    std::set<std::string> fileAndProcessNames;
    // Where the [Version] read lies, and where its first Number= and
    // Released= lines are: a version that cannot be read is reported at
    // the line that makes it so.
    size_t versionLine = 0, numberLine = 0, releasedLine = 0;
    std::string numberValue;
    size_t lineNo = 0;
    std::string_view whole;
    while (reader.Next(whole)) {
        ++lineNo;
        const std::string section = current ? current->name : std::string();
        const std::string_view line = CutIniLine(whole);
        if (whole.size() > line.size())
            add(lineNo, section, std::to_string(whole.size()) + " characters; the last " +
                                     std::to_string(whole.size() - line.size()) + " will be cut",
                true);

        if (IsIniSectionHeader(line)) {
            const std::string name(IniSectionName(line));
            SectionState state{name, lineNo, KnownSection(name), false, false, 0, {}};
            const auto [first, fresh] = firstOfName.emplace(UpperCaseAscii(name), sections.size());
            if (!fresh) {
                state.duplicate = true;
                add(lineNo, name, "duplicate section (first at line " +
                                      std::to_string(sections[first->second].firstLine) +
                                      "); its entries are ignored",
                    true);
            }
            if (!state.duplicate && SameName(name, kVersionSection)) {
                state.version = true;
                versionLine = lineNo;
            } else if (!state.duplicate && state.known < 0) {
                if (ReadByProgram(Trim(name)))
                    add(lineNo, name, "blanks inside the brackets: this is not section [" +
                                          Trim(name) + "]", true);
                else
                    add(lineNo, name, "section not read by the program", false);
            }
            sections.push_back(std::move(state));
            current = &sections.back();
            continue;
        }

        if (line.empty()) continue;
        if (!current) {
            add(lineNo, "", "before the first section; ignored", true);
            continue;
        }
        if (current->duplicate) continue;
        if (current->version) {
            // The program reads the first of each key and no other line.
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string_view key = line.substr(0, eq);
            size_t* first = SameName(key, kVersionNumberKey)     ? &numberLine
                            : SameName(key, kVersionReleasedKey) ? &releasedLine
                                                                 : nullptr;
            if (!first) continue;
            if (*first) {
                add(lineNo, current->name, "duplicate key " + Quote(key) + " (first at line " +
                                               std::to_string(*first) + "); only the first counts",
                    true);
                continue;
            }
            *first = lineNo;
            if (first == &numberLine) numberValue = std::string(line.substr(eq + 1));
            continue;
        }
        if (current->known < 0) continue;

        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            add(lineNo, current->name, "no \"=\"; ignored", true);
            continue;
        }
        ++current->entries;
        const std::string key(line.substr(0, eq));
        const std::string_view value = line.substr(eq + 1);
        const std::string& name = current->name;
        const bool isCookie = current->known == 3;

        if (key.empty())
            add(lineNo, name, "empty key; never matches", true);
        else if (Trim(key) != key)
            add(lineNo, name, "key " + Quote(key) + " has leading or trailing blanks", true);

        // Cookie texts are matched with case; every other key without.
        const std::string norm = isCookie ? key : UpperCaseAscii(key);
        auto [it, fresh] = current->keys.emplace(norm, lineNo);
        if (!fresh)
            add(lineNo, name, "duplicate key " + Quote(key) + " (first at line " +
                                  std::to_string(it->second) + ")",
                true);

        switch (current->known) {
            case 0:  // Files
            case 2:  // OtherKill
                fileAndProcessNames.insert(norm);
                break;
            case 1:  // Checksums
                checksumNames.emplace(norm, lineNo);
                if (!HoldsDigest(value))
                    add(lineNo, name, "no 32-digit hexadecimal digest in " + Quote(value), true);
                break;
            default: break;
        }
    }

    for (const auto& [checksumName, line] : checksumNames)
        if (!fileAndProcessNames.count(checksumName))
            add(line, kChecksumsSection,
                Quote(checksumName) + " is in neither [" + kFilesSection + "] nor [" + kOtherKillSection + "]",
                true);

    ReferenceDatabase db;
    report.totals = FillTables(text, db);
    report.version = db.Version;
    switch (db.Version.state) {
    case TDatabaseVersion::State::None:
        add(0, "", std::string("no [") + kVersionSection +
                       "] section: a release without one counts as 0 and is refused by every "
                       "program that holds a versioned database",
            true);
        break;
    case TDatabaseVersion::State::Malformed: {
        // Reported at the line of the first thing the reader finds wrong.
        uint64_t number = 0;
        size_t at = versionLine;
        if (numberLine && !ParseVersionNumber(numberValue, number))
            at = numberLine;
        else if (numberLine && releasedLine)
            at = releasedLine;
        add(at, "", "the version cannot be read: " + db.Version.problem, true);
        break;
    }
    case TDatabaseVersion::State::Valid:
        break;
    }
    for (int i = 0; i < 5; ++i) {
        SectionSummary summary{kSections[i], false, 0};
        for (const SectionState& s : sections)
            if (s.known == i && !s.duplicate) summary = {kSections[i], true, s.entries};
        report.sections.push_back(summary);
    }
    for (const std::string_view name : db.FileTable.Keys)
        if (FindSignature(name, db.ChecksumTable.Keys) < 0)
            add(0, kFilesSection, Quote(name) + " has no checksum; it is never detected", false);
    if (db.SignatureCount() == 0)
        add(0, "", text.empty() ? "empty file: the program will load nothing from it"
                                : "no signatures: the program will load nothing from this database",
            true);
    return report;
}

std::string FormatCheckReport(const CheckReport& report, const std::string& fileName) {
    std::string out;
    for (const CheckFinding& f : report.findings) {
        out += fileName;
        if (f.line) out += ":" + std::to_string(f.line);
        out += f.problem ? ": problem: " : ": note: ";
        if (!f.section.empty()) out += "[" + f.section + "] ";
        out += f.message + "\n";
    }
    out += std::string("[") + kVersionSection + "] ";
    switch (report.version.state) {
    case TDatabaseVersion::State::Valid:
        out += std::to_string(report.version.number) + ", released " + FormatReleaseDate(report.version.released);
        break;
    case TDatabaseVersion::State::None:
        out += "missing";
        break;
    case TDatabaseVersion::State::Malformed:
        out += "cannot be read";
        break;
    }
    out += "\n";
    for (const SectionSummary& s : report.sections)
        out += "[" + s.name + "] " +
               (s.present ? FormatCount(static_cast<long long>(s.entries)) + " entries"
                          : std::string("missing")) +
               "\n";
    for (const std::string& line : TotalsLines(report.totals)) out += line + "\n";
    const size_t problems = report.Problems();
    out += problems == 0 ? std::string("no problems\n")
                         : std::to_string(problems) + (problems == 1 ? " problem\n" : " problems\n");
    return out;
}

std::string DumpTables(const ReferenceDatabase& db) {
    const std::pair<const char*, const SignatureTable*> tables[] = {
        {"FileTable", &db.FileTable},       {"ChecksumTable", &db.ChecksumTable},
        {"CookieTable", &db.CookieTable},   {"ProcessTable", &db.ProcessTable},
        {"RegistryTable", &db.RegistryTable}};
    std::string out;
    for (const auto& [name, table] : tables)
        for (size_t i = 0; i < table->Count(); ++i)
            out.append(name).append("\t").append(std::to_string(i)).append("\t")
               .append(table->Keys[i]).append("\t").append(table->Values[i]).append("\n");
    return out;
}

}  // namespace tw
