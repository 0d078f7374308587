/*
 * Examines a plain database text, prints the result, dumps loaded tables and rewrites the version
 * lines. CheckReferenceText goes over the text twice: its own line scan finds what needs a line
 * number, then FillTables loads a copy of the text, so totals and version come from the loader
 * itself. FormatCheckReport turns that report into text, while DumpVersion and DumpTables work
 * from loaded data. SetDatabaseVersion stands apart: it locates the lines to change first and then
 * splices new ones into the original bytes, leaving the rest alone.
 */
#include "refdb/ReferenceCheck.h"

#include "base/Locale.h"
#include "base/Text.h"
#include "ini/BigIniFile.h"
#include "refdb/Lookup.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace tw {

namespace {

// The order matters: KnownSection returns an index into this array, and CheckReferenceText tests
// those indexes as bare numbers (0 and 2 hold names, 1 digests, 3 cookies). Moving an entry means
// changing the switch, isCookie and the loops to 5 as well.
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

// The cast keeps bytes above 0x7F from reaching isxdigit as negative values, for which its
// behaviour is undefined.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A run of exactly 32 hex digits: a longer run is a typo, not a digest.
bool HoldsDigest(std::string_view value) {
    size_t run = 0;
    // The loop takes one turn past the last character, so that a run ending with the value is
    // judged too. With 32 digits and nothing after them, the test below succeeds at i == 32; with
    // 33 digits run is 33 and the answer is false.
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

// What the scan remembers of one section header. Duplicates get a state of their own as well, so
// that current can point at them and their lines be skipped.
struct SectionState {
    std::string name;
    size_t firstLine = 0;
    int known = -1;          // index into kSections, or -1
    bool duplicate = false;
    bool version = false;    // the [Version] section the program reads
    size_t entries = 0;
    // The first line stays recorded however often a key returns, so each later duplicate refers to
    // the same line.
    std::map<std::string, size_t> keys;  // normalised key -> first line
};

}  // namespace

// Counts the findings marked as problems; notes are left out, so a report with notes alone still
// ends in "no problems".
size_t CheckReport::Problems() const {
    size_t n = 0;
    for (const CheckFinding& f : findings) n += f.problem ? 1 : 0;
    return n;
}

// Findings come in the order they are made, not by line: first those of the scan, then checksums
// without a file, the version, files without a checksum and an empty database.
CheckReport CheckReferenceText(std::string_view text) {
    CheckReport report;
    auto add = [&](size_t line, const std::string& section, std::string message, bool problem) {
        report.findings.push_back({line, section, std::move(message), problem});
    };

    TIniLineReader reader(text);
    const size_t end = reader.TextEnd();
    // In a text of 10 bytes with the mark at offset 6, the 3 bytes after it are reported. With the
    // mark at offset 9 nothing follows it, and nothing is said.
    if (end + 1 < text.size())  // a final 0x1A is the old end-of-file mark
        add(0, "", "byte 0x1A at offset " + std::to_string(end) + " ends the text; the " +
                       std::to_string(text.size() - end - 1) + " bytes after it are ignored",
            true);

    std::vector<SectionState> sections;
    // Holds indexes and not pointers, because sections may move its elements as it grows.
    std::map<std::string, size_t> firstOfName;  // upper-cased name -> index in sections
    SectionState* current = nullptr;
    std::map<std::string, size_t> checksumNames;  // upper-cased -> line
    std::set<std::string> fileAndProcessNames;
    // Where the [Version] read lies, and where its first Number= and
    // Released= lines are: a version that cannot be read is reported at
    // the line that makes it so.
    size_t versionLine = 0, numberLine = 0, releasedLine = 0;
    // Kept until the tables are loaded: a malformed version is traced to its line by parsing this
    // value again.
    std::string numberValue;
    size_t lineNo = 0;
    std::string_view whole;
    while (reader.Next(whole)) {
        ++lineNo;
        // Taken before the line is looked at, so an overlong header is reported under the section
        // it closes, not the one it opens.
        const std::string section = current ? current->name : std::string();
        const std::string_view line = CutIniLine(whole);
        if (whole.size() > line.size())
            add(lineNo, section, std::to_string(whole.size()) + " characters; the last " +
                                     std::to_string(whole.size() - line.size()) + " will be cut",
                true);

        if (IsIniSectionHeader(line)) {
            const std::string name(IniSectionName(line));
            SectionState state{name, lineNo, KnownSection(name), false, false, 0, {}};
            // sections.size() is the index this state gets when it is pushed below. For a name met
            // before, emplace changes nothing and first leads to the earlier section.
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
                // "[ Files ]" keeps its blanks in the name and so matches no section, though the
                // trimmed name would. That is a problem, whereas a wholly unknown name earns just
                // a note.
                if (ReadByProgram(Trim(name)))
                    add(lineNo, name, "blanks inside the brackets: this is not section [" +
                                          Trim(name) + "]", true);
                else
                    add(lineNo, name, "section not read by the program", false);
            }
            sections.push_back(std::move(state));
            // The push may have moved the whole vector, so current must be set anew after each
            // one; no other place adds to sections.
            current = &sections.back();
            continue;
        }

        if (line.empty()) continue;
        if (!current) {
            add(lineNo, "", "before the first section; ignored", true);
            continue;
        }
        // The finding at the header already covers these lines, so they are neither checked nor
        // counted.
        if (current->duplicate) continue;
        if (current->version) {
            // The program reads the first of each key and no other line.
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string_view key = line.substr(0, eq);
            // Picks the line counter of the key at hand, so both keys share the code below. Lines
            // count from 1, hence 0 means not seen yet.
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
        // Counted before the key is judged, so lines with an empty or repeated key are in the sum,
        // as they are in the loaded tables.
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

        // Gathers the names for the comparison after the loop, which has to wait for the whole
        // text because the sections may come in any order. Cookies and registry entries need no
        // more than the key checks above.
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

    // A file is matched only when its name is found both among the file or process names and among
    // the checksums, so such a digest can never be used. The names appear upper-cased here, and in
    // their sorted order.
    for (const auto& [checksumName, line] : checksumNames)
        if (!fileAndProcessNames.count(checksumName))
            add(line, kChecksumsSection,
                Quote(checksumName) + " is in neither [" + kFilesSection + "] nor [" + kOtherKillSection + "]",
                true);

    // The string_view form of FillTables works on a copy, so upper-casing keys in place does not
    // touch text.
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
    // Each of the five gets a summary, present or not, in the order of kSections. Duplicates are
    // passed over, so the count is that of the first occurrence.
    for (int i = 0; i < 5; ++i) {
        SectionSummary summary{kSections[i], false, 0};
        for (const SectionState& s : sections)
            if (s.known == i && !s.duplicate) summary = {kSections[i], true, s.entries};
        report.sections.push_back(summary);
    }
    for (const std::string_view name : db.FileTable.Keys)
        if (FindSignature(name, db.ChecksumTable.Keys) < 0)
            add(0, kFilesSection, Quote(name) + " has no checksum; it is never detected", false);
    // Checksums are not part of this count, so a database holding nothing but digests is reported
    // as well.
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

std::string DumpVersion(const TDatabaseVersion& version) {
    switch (version.state) {
    case TDatabaseVersion::State::Valid:
        return "Version\t" + std::to_string(version.number) + "\t" + FormatReleaseDate(version.released) + "\n";
    case TDatabaseVersion::State::Malformed:
        return "Version\tmalformed\t" + version.problem + "\n";
    case TDatabaseVersion::State::None:
        break;
    }
    return "Version\tnone\n";
}

// The index starts at 0 in each table and follows the table's order: file order for cookies,
// sorted for the others. Checksum values are whole lines, so the key shows up twice there. Without
// process entries of their own, the file entries appear again as ProcessTable.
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

namespace {

// A line of the text as it lies in the bytes: [start, end) without the
// LF, next where the following line starts.
struct RawLine {
    // Offsets into the original text, which the changes are later made by. The end may still
    // include a CR.
    size_t start = 0, end = 0, next = 0;
    bool ended = false;  // by an LF; the last line may have none
};

}  // namespace

VersionEdit SetDatabaseVersion(std::string_view text, uint64_t number, const TReleaseDate& released) {
    // What the program reads ends at the first 0x1A.
    const size_t textEnd = std::min(text.find('\x1A'), text.size());
    const size_t firstLf = text.find('\n');
    // An LF beyond the 0x1A does not count, and a text without any line end gets CR LF.
    const std::string eol = firstLf != std::string_view::npos && firstLf < textEnd &&
                                    (firstLf == 0 || text[firstLf - 1] != '\r')
                                ? "\n"
                                : "\r\n";
    const std::string numberLine = std::string(kVersionNumberKey) + "=" + std::to_string(number);
    const std::string releasedLine = std::string(kVersionReleasedKey) + "=" + FormatReleaseDate(released);

    VersionEdit edit;
    bool inVersion = false, seen = false;
    RawLine header, numberAt, releasedAt;
    bool haveNumber = false, haveReleased = false;
    size_t lineNo = 0;
    for (size_t pos = 0; pos < textEnd;) {
        RawLine raw;
        raw.start = pos;
        const size_t lf = text.find('\n', pos);
        // Also false when find returns npos, the largest value, so a last line without LF runs to
        // textEnd.
        raw.ended = lf < textEnd;
        raw.end = raw.ended ? lf : textEnd;
        raw.next = raw.ended ? lf + 1 : textEnd;
        pos = raw.next;
        ++lineNo;
        // The line as the program reads it: every CR dropped, then cut.
        std::string read(text.substr(raw.start, raw.end - raw.start));
        // Serves to recognise the line and no more: dropping CRs shifts positions, so offsets in
        // this copy do not fit the text.
        read.erase(std::remove(read.begin(), read.end(), '\r'), read.end());
        const std::string_view cut = CutIniLine(read);
        if (IsIniSectionHeader(cut)) {
            if (seen) {
                // The first version section ends at the next header. A later one is never reached,
                // just as the loader passes it over.
                if (inVersion) break;
                continue;
            }
            inVersion = SameName(IniSectionName(cut), kVersionSection);
            if (inVersion) {
                seen = true;
                header = raw;
            }
            continue;
        }
        if (!inVersion) continue;
        const size_t eq = cut.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = cut.substr(0, eq);
        const bool isNumber = SameName(key, kVersionNumberKey);
        if (!isNumber && !SameName(key, kVersionReleasedKey)) continue;
        bool& have = isNumber ? haveNumber : haveReleased;
        if (have) {
            edit.ignoredLines.push_back(lineNo);
            continue;
        }
        have = true;
        (isNumber ? numberAt : releasedAt) = raw;
    }

    // Placed at the top, the new section also lies before any 0x1A and is therefore read. The
    // blank line is left out when nothing readable follows.
    if (!seen) {
        edit.text = "[" + std::string(kVersionSection) + "]" + eol + numberLine + eol + releasedLine + eol;
        if (textEnd > 0) edit.text += eol;  // a blank line before what was first
        edit.text.append(text);
        return edit;
    }

    // Replaces erase bytes at offset at with insert; an addition erases 0. Offsets refer to the
    // unchanged text, so one change never shifts another.
    struct Change {
        size_t at, erase;
        std::string insert;
    };
    std::vector<Change> changes;
    // A line replaced keeps its own end, the CR of CR LF included.
    const auto replace = [&](const RawLine& line, const std::string& with) {
        // For "Number=1" and a CR at offsets 0 to 8, end drops from 9 to 8: eight bytes are
        // replaced and the CR stays.
        size_t end = line.end;
        if (end > line.start && text[end - 1] == '\r') --end;
        changes.push_back({line.start, end - line.start, with});
    };
    // A line without an LF gets its line end first, or the addition would run on from it. Its end
    // is textEnd, so the new lines still come before a 0x1A.
    const auto addAfter = [&](const RawLine& line, const std::string& lines) {
        if (line.ended)
            changes.push_back({line.next, 0, lines});
        else
            changes.push_back({line.end, 0, eol + lines});
    };
    // When both keys are missing, one change adds both lines after the header, which keeps their
    // order, and neither branch below applies.
    if (haveNumber)
        replace(numberAt, numberLine);
    else
        addAfter(header, numberLine + eol + (haveReleased ? "" : releasedLine + eol));
    if (haveReleased)
        replace(releasedAt, releasedLine);
    else if (haveNumber)
        addAfter(numberAt, releasedLine + eol);
    // An addition and a replacement may meet at one offset: the addition,
    // made first, goes first.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.at < b.at; });
    // Copies the stretch between changes, then the new text. This needs the changes sorted and not
    // overlapping, or c.at - from would wrap around. In "[Version]", LF, "Released=x", LF, a
    // Number= line goes in at 10 erasing nothing, then the replacement at 10 erases ten bytes and
    // from becomes 20.
    size_t from = 0;
    for (const Change& c : changes) {
        edit.text.append(text.substr(from, c.at - from)).append(c.insert);
        from = c.at + c.erase;
    }
    // The rest goes over unchanged, including whatever follows a 0x1A.
    edit.text.append(text.substr(from));
    return edit;
}

}  // namespace tw
