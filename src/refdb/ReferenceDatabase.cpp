#include "refdb/ReferenceDatabase.h"

#include "base/Failure.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "base/Text.h"
#include "ini/BigIniFile.h"
#include "refdb/ReferenceSignature.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace tw {

void ReferenceDatabase::Clear() {
    for (SignatureTable* t : {&FileTable, &ChecksumTable, &CookieTable, &ProcessTable, &RegistryTable})
        t->Clear();
    Version = {};
}

size_t ReferenceDatabase::SignatureCount() const { return Totals(*this).all(); }

SignatureTotals Totals(const ReferenceDatabase& db) {
    SignatureTotals totals;
    totals.spyware = db.FileTable.Count();
    totals.process = db.ProcessTable.Count();
    totals.registry = db.RegistryTable.Count();
    totals.cookie = db.CookieTable.Count();
    return totals;
}

std::optional<std::string> UnusableReason(const LoadReport& report, const ReferenceDatabase& db) {
    if (report.outcome != LoadReport::Outcome::Loaded) return report.refStatus;
    if (db.SignatureCount() == 0) return std::string("It holds no signatures.");
    return std::nullopt;
}

std::vector<std::string> TotalsLines(const SignatureTotals& totals) {
    const auto count = [](size_t n) { return FormatCount(static_cast<long long>(n)); };
    return {"Total spyware signatures: " + count(totals.spyware),
            "Total process signatures: " + count(totals.process),
            "Total registry signatures: " + count(totals.registry),
            "Total cookie signatures: " + count(totals.cookie),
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

// The entry lines of the five sections. The first occurrence of a section
// is one run of lines, so each section's entries are one run of the array.
struct SectionEntries {
    std::vector<SignatureEntry> entries;
    size_t first[kSectionCount] = {}, count[kSectionCount] = {};
    TVersionReader version;
};

// Reads the entry lines of the first occurrence of each of the five
// sections, in file order, by the cached INI file's rules. Lines holding a
// CR are closed up in place, so every entry lies in the text as it is read.
SectionEntries ReadSections(ByteBuffer& text, const MessagePump& pump) {
    SectionEntries out;
    // Room for lines of 24 bytes on average, reserved but not yet touched:
    // a database of real lines never moves the array while it grows.
    out.entries.reserve(text.size / 24 + 16);
    bool seen[kSectionCount] = {};
    bool versionSeen = false, inVersion = false;
    int current = -1;
    TIniLineReader reader(text.data(), text.size);
    std::string_view line;
    while (reader.Next(line)) {
        const std::string_view cut = CutIniLine(line);
        if (IsIniSectionHeader(cut)) {
            const std::string_view name = IniSectionName(cut);
            inVersion = !versionSeen && SameName(name, kVersionSection);
            if (inVersion) {
                versionSeen = true;
                out.version.Open();
            }
            current = KnownSection(name);
            if (current >= 0 && seen[current]) current = -1;  // a later duplicate
            if (current >= 0) {
                seen[current] = true;
                out.first[current] = out.entries.size();
            }
            continue;
        }
        if (inVersion) out.version.Entry(cut);
        if (current < 0) continue;
        const size_t equals = FindByte(cut, '=');
        if (equals == std::string_view::npos) continue;
        out.entries.push_back({static_cast<uint32_t>(cut.data() - text.data()), static_cast<uint16_t>(cut.size()),
                               static_cast<uint16_t>(equals)});
        ++out.count[current];
        Pump(pump);
    }
    return out;
}

void UpperCaseKeys(ByteBuffer& text, const SectionEntries& sections, Section section) {
    const SignatureEntry* e = sections.entries.data() + sections.first[section];
    for (const SignatureEntry* end = e + sections.count[section]; e < end; ++e)
        for (char *c = text.data() + e->offset, *stop = c + e->equals; c < stop; ++c) *c = UpperAscii(*c);
}

}  // namespace

SignatureTotals FillTables(ByteBuffer plainText, ReferenceDatabase& db, const MessagePump& pump) {
    // The tables refer into the text by 32-bit offsets; the 32-bit program
    // could not hold a larger database anyway.
    if (plainText.size > UINT32_MAX) throw Failure("Out of memory");

    SectionEntries sections = ReadSections(plainText, pump);
    db.Version = sections.version.Result();
    for (Section s : {kFiles, kOtherKill, kRegistry}) UpperCaseKeys(plainText, sections, s);
    std::vector<SignatureEntry>& entries = sections.entries;
    const auto range = [&](Section s) {
        return std::make_pair(entries.begin() + static_cast<ptrdiff_t>(sections.first[s]),
                              entries.begin() + static_cast<ptrdiff_t>(sections.first[s] + sections.count[s]));
    };

    // Every known file is also a process image worth ending: "OtherKill",
    // then "Files", taken before "Files" is sorted. Without "OtherKill" the
    // process table is the file table entry for entry, and the same sort
    // makes the same order of it, so the two share their entries.
    std::vector<SignatureEntry> process;
    if (sections.count[kOtherKill] > 0) {
        process.reserve(sections.count[kOtherKill] + sections.count[kFiles]);
        process.insert(process.end(), range(kOtherKill).first, range(kOtherKill).second);
        process.insert(process.end(), range(kFiles).first, range(kFiles).second);
    }

    std::vector<uint64_t> prefixes(entries.size());
    std::vector<uint64_t> processPrefixes(process.size());
    EntrySorter sorter;
    for (Section s : {kFiles, kRegistry, kChecksums})
        sorter.Sort(plainText.data(), entries.data() + sections.first[s], sections.count[s],
                    prefixes.data() + sections.first[s]);
    sorter.Sort(plainText.data(), process.data(), process.size(), processPrefixes.data());

    const TableText text(std::move(plainText.bytes));
    const EntryArray shared = std::make_shared<const std::vector<SignatureEntry>>(std::move(entries));
    const PrefixArray sharedPrefixes = std::make_shared<const std::vector<uint64_t>>(std::move(prefixes));
    const auto table = [&](Section s, TextColumn::Part values, bool sorted) {
        return SignatureTable(text, {shared, sorted ? sharedPrefixes : nullptr, sections.first[s], sections.count[s]},
                              values);
    };
    using Part = TextColumn::Part;
    db.ChecksumTable = table(kChecksums, Part::WholeLine, true);
    db.CookieTable = table(kCookies, Part::Value, false);
    db.FileTable = table(kFiles, Part::Value, true);
    db.RegistryTable = table(kRegistry, Part::Value, true);
    if (process.empty()) {
        db.ProcessTable = db.FileTable;
    } else {
        const size_t n = process.size();
        db.ProcessTable = SignatureTable(text,
                                         {std::make_shared<const std::vector<SignatureEntry>>(std::move(process)),
                                          std::make_shared<const std::vector<uint64_t>>(std::move(processPrefixes)),
                                          0, n},
                                         Part::Value);
    }

    return Totals(db);
}

SignatureTotals FillTables(std::string_view plainText, ReferenceDatabase& db, const MessagePump& pump) {
    return FillTables(ByteBuffer::Copy(plainText), db, pump);
}

SignatureTotals LoadReferenceData(std::string_view enciphered, const TCipherKey& key, ReferenceDatabase& db,
                                  const MessagePump& pump) {
    ByteBuffer text = ByteBuffer::Copy(enciphered);
    DecipherBuffer(text.data(), text.size, text.data(), key, text.size);
    return FillTables(std::move(text), db, pump);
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

// The signature file beside the database, as long as one may be; empty
// when it is missing, unreadable or longer.
std::string SignatureFileBeside(const std::string& dataPath) {
    const std::string path = dataPath + kSignatureSuffix;
    const long long size = FileSizeOf(path);
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxSignatureFileLength) return {};
    try {
        return ReadFileBytes(path);
    } catch (const std::exception&) {
        return {};
    }
}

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
                           ReferenceDatabase& db, LoadReport& report, const MessagePump& pump, double today) {
    report.details.clear();
    const std::string dataPath = programDir + kReferenceFileName;
    ByteBuffer text;
    std::string signature;
    {
        // The pair is read as one, while no install (of this copy of the
        // program or another beside it) moves it: not the moment between
        // its moves, nor a database with the signature of another, and a
        // read never keeps an install from moving the files.
        const TFolderLock lock(programDir);
        if (!IsFile(dataPath)) {
            Fail(report, LoadReport::Outcome::FileMissing, "Database NOT loaded. Unable to find file.",
                 "The Database REFERENCE.DAT does not exist", "in program directory.");
            return;
        }
        text = ReadFileBuffer(dataPath);
        signature = SignatureFileBeside(dataPath);
    }
    const long long size = static_cast<long long>(text.size);

    const TempFileGuard removeTemp(CreateTempFileName());
    // Checked over the bytes as they are on disk, before they are
    // deciphered in place.
    report.signedByKnownKey = IsSignedByKnownKey(std::string_view(text.data(), text.size), signature);
    if (!DecipherBuffer(text.data(), text.size, text.data(), key, text.size)) {
        Fail(report, LoadReport::Outcome::BadFormat, "Database NOT loaded. File format incorrect.",
             "The Database REFERENCE.DAT is not in", "the appropiate format.");
        return;
    }

    auto& out = report.details;
    out.push_back("Database loaded at: " + FormatDateTime(NowDateTime()));
    out.push_back(std::string(47, '-'));
    out.push_back("");
    out.push_back("File location: " + dataPath);
    out.push_back(report.signedByKnownKey ? "Signature: signed by a known key" : "Signature: not signed by a known key");
    out.push_back("");
    if (!report.signedByKnownKey) {
        report.fileStatus = "The database is not signed by a known key.";
        report.statusOk = false;
    }

    const SignatureTotals totals = FillTables(std::move(text), db, pump);
    report.version = db.Version;
    // Beside the signature: who made the database, and when.
    const auto afterSignature = out.end() - 1;
    switch (db.Version.state) {
    case TDatabaseVersion::State::Valid: {
        const long long days = DaysSinceRelease(db.Version.released, today);
        out.insert(afterSignature, {"Version: " + std::to_string(db.Version.number),
                                    "Released: " + ReleaseDateText(db.Version.released) +
                                        (days == 1 ? " (1 day ago)"
                                         : days >= 0 ? " (" + FormatCount(days) + " days ago)"
                                                     : std::string(" (a date still to come)"))});
        break;
    }
    case TDatabaseVersion::State::None:
        out.insert(afterSignature, "Version: none");
        break;
    case TDatabaseVersion::State::Malformed:
        out.insert(afterSignature, "Version: cannot be read: " + db.Version.problem);
        break;
    }
    const std::string age = AgeWarning(db.Version, today);
    if (report.statusOk && !age.empty()) {
        report.fileStatus = age;
        report.statusWarning = true;
    }
    for (std::string& line : TotalsLines(totals)) out.push_back(std::move(line));
    out.push_back("");
    out.push_back("Total size: " + FormatCount(size) + " bytes");
}

}  // namespace tw
