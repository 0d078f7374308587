#include "refdb/ReferenceDatabase.h"

#include "base/Failure.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "base/Text.h"
#include "ini/BigIniFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace tw {

void ReferenceDatabase::Clear() {
    for (SignatureTable* t : {&FileTable, &ChecksumTable, &CookieTable, &ProcessTable, &RegistryTable})
        t->Clear();
}

size_t ReferenceDatabase::SignatureCount() const {
    return FileTable.Count() + ProcessTable.Count() + RegistryTable.Count() + CookieTable.Count();
}

std::vector<std::string> TotalsLines(const SignatureTotals& totals) {
    const auto count = [](size_t n) { return FormatCount(static_cast<long long>(n)); };
    return {"Total spyware signatures: " + count(totals.spyware),
            "Total process signatures: " + count(totals.process),
            "Total registry signatures: " + count(totals.registry),
            "Total signatures: " + count(totals.all())};
}

namespace {

enum Section { kFiles, kChecksums, kOtherKill, kCookies, kRegistry, kSectionCount };

const char* const kSectionNames[kSectionCount] = {kFilesSection, kChecksumsSection, kOtherKillSection,
                                                  kCookiesSection, kRegistrySection};

int KnownSection(std::string_view name) {
    for (int i = 0; i < kSectionCount; ++i)
        if (SameName(name, kSectionNames[i])) return i;
    return -1;
}

// An entry line of one of the five sections: where it lies in the text,
// how long it is (at most 255) and where its first '=' is.
struct EntryLine {
    uint32_t offset;
    uint8_t length;
    uint8_t equals;
    uint8_t section;
};

// The entry lines of the first occurrence of each of the five sections,
// in file order, by the cached INI file's rules. Lines holding a CR are
// closed up in place, so every entry lies in the text as it is read.
std::vector<EntryLine> ReadSections(std::string& text, const MessagePump& pump) {
    std::vector<EntryLine> entries;
    // Room for lines of 24 bytes on average, reserved but not yet touched:
    // a database of real lines never moves the array while it grows.
    entries.reserve(text.size() / 24 + 16);
    bool seen[kSectionCount] = {};
    int current = -1;
    TIniLineReader reader(text.data(), text.size());
    std::string_view line;
    while (reader.Next(line)) {
        const std::string_view cut = CutIniLine(line);
        if (IsIniSectionHeader(cut)) {
            current = KnownSection(IniSectionName(cut));
            if (current >= 0 && seen[current]) current = -1;  // a later duplicate
            if (current >= 0) seen[current] = true;
            continue;
        }
        if (current < 0) continue;
        const size_t equals = cut.find('=');
        if (equals == std::string_view::npos) continue;
        entries.push_back({static_cast<uint32_t>(cut.data() - text.data()), static_cast<uint8_t>(cut.size()),
                           static_cast<uint8_t>(equals), static_cast<uint8_t>(current)});
        Pump(pump);
    }
    return entries;
}

void UpperCaseKeys(std::string& text, const std::vector<EntryLine>& entries) {
    for (const EntryLine& e : entries) {
        if (e.section != kFiles && e.section != kOtherKill && e.section != kRegistry) continue;
        for (char *c = &text[e.offset], *end = c + e.equals; c < end; ++c) *c = UpperAscii(*c);
    }
}

// The entries of the given sections, section by section, each in file order.
std::vector<SignatureEntry> EntriesOf(const std::vector<EntryLine>& lines, std::initializer_list<Section> sections) {
    size_t n = 0;
    for (const EntryLine& e : lines)
        for (Section s : sections) n += e.section == s;
    std::vector<SignatureEntry> entries;
    entries.reserve(n);
    for (Section s : sections)
        for (const EntryLine& e : lines)
            if (e.section == s) entries.push_back({e.offset, e.length, e.equals});
    return entries;
}

}  // namespace

SignatureTotals FillTables(std::string plainText, ReferenceDatabase& db, const MessagePump& pump) {
    // The tables refer into the text by 32-bit offsets; the 32-bit program
    // could not hold a larger database anyway.
    if (plainText.size() > UINT32_MAX) throw Failure("Out of memory");

    const std::vector<EntryLine> lines = ReadSections(plainText, pump);
    UpperCaseKeys(plainText, lines);
    const auto text = std::make_shared<const std::string>(std::move(plainText));
    const auto table = [&](std::initializer_list<Section> sections, TextColumn::Part values) {
        return SignatureTable(text, EntriesOf(lines, sections), values);
    };
    using Part = TextColumn::Part;
    db.ChecksumTable = table({kChecksums}, Part::WholeLine);
    db.CookieTable = table({kCookies}, Part::Value);
    db.FileTable = table({kFiles}, Part::Value);
    db.RegistryTable = table({kRegistry}, Part::Value);

    // Every known file is also a process image worth ending. Without
    // "OtherKill" the process table is the file table entry for entry, and
    // the same sort makes the same order of it: the two share one array.
    const bool otherKill =
        std::any_of(lines.begin(), lines.end(), [](const EntryLine& e) { return e.section == kOtherKill; });
    if (otherKill) {
        db.ProcessTable = table({kOtherKill, kFiles}, Part::Value);
        SortTables({&db.FileTable, &db.ProcessTable, &db.RegistryTable, &db.ChecksumTable});
    } else {
        SortTables({&db.FileTable, &db.RegistryTable, &db.ChecksumTable});
        db.ProcessTable = db.FileTable;
    }

    SignatureTotals totals;
    totals.spyware = db.FileTable.Count();
    totals.process = db.ProcessTable.Count();
    totals.registry = db.RegistryTable.Count();
    return totals;
}

SignatureTotals LoadReferenceData(std::string enciphered, const TCipherKey& key, ReferenceDatabase& db,
                                  const MessagePump& pump) {
    DecipherBuffer(enciphered.data(), enciphered.size(), enciphered.data(), key, enciphered.size());
    return FillTables(std::move(enciphered), db, pump);
}

namespace {

// Removes the reserved temporary file however the load ends.
class TempFileGuard {
public:
    explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
    ~TempFileGuard() { RemoveFile(path_); }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    std::string path_;
};

void Fail(LoadReport& report, LoadReport::Outcome outcome, const char* status,
          const char* line3, const char* line4) {
    report.outcome = outcome;
    report.refStatus = status;
    report.fileStatus = "Status NOT OK";
    report.statusOk = false;
    report.details = {"Database NOT loaded.", std::string(26, '-'), line3, line4};
}

}  // namespace

void LoadReferenceDatabase(const std::string& programDir, const TCipherKey& key,
                           ReferenceDatabase& db, LoadReport& report, const MessagePump& pump) {
    report.details.clear();
    const std::string dataPath = programDir + kReferenceFileName;
    if (!IsFile(dataPath)) {
        Fail(report, LoadReport::Outcome::FileMissing, "Database NOT loaded. Unable to find file.",
             "The Database REFERENCE.DAT does not exist", "in program directory.");
        return;
    }

    const TempFileGuard removeTemp(CreateTempFileName());
    std::string text = ReadFileBytes(dataPath);
    if (!DecipherBuffer(text.data(), text.size(), text.data(), key, text.size())) {
        Fail(report, LoadReport::Outcome::BadFormat, "Database NOT loaded. File format incorrect.",
             "The Database REFERENCE.DAT is not in", "the appropiate format.");
        return;
    }

    auto& out = report.details;
    out.push_back("Database loaded at: " + FormatDateTime(NowDateTime()));
    out.push_back(std::string(47, '-'));
    out.push_back("");
    out.push_back("File location: " + dataPath);
    out.push_back("");

    const SignatureTotals totals = FillTables(std::move(text), db, pump);
    for (std::string& line : TotalsLines(totals)) out.push_back(std::move(line));
    out.push_back("");
    const long long size = FileSizeOf(dataPath);
    out.push_back("Total size: " + FormatCount(size < 0 ? 0 : size) + " bytes");
}

}  // namespace tw
