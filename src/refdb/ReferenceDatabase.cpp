#include "refdb/ReferenceDatabase.h"

#include "base/Failure.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "base/Text.h"
#include "ini/BigIniFile.h"
#include "refdb/ReferenceSignature.h"

#include <algorithm>
#include <array>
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

// 1 for the bytes a line's rules look at: LF, CR, '=' and 0x1A.
constexpr std::array<unsigned char, 256> MarkedBytes() {
    std::array<unsigned char, 256> marked{};
    marked['\n'] = marked['\r'] = marked['='] = marked[0x1A] = 1;
    return marked;
}
constexpr std::array<unsigned char, 256> kMarked = MarkedBytes();

// The top bit of each byte of x that is zero, and no other: no carry
// crosses from one byte into the next.
inline uint64_t ZeroBytes(uint64_t x) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((x & low7) + low7) | x | low7);
}

// The top bit of each of eight bytes that kMarked marks.
inline uint64_t MarkedBytesOf(uint64_t word) {
    const uint64_t ones = 0x0101010101010101ULL;
    return ZeroBytes(word ^ ones * '\n') | ZeroBytes(word ^ ones * '\r') | ZeroBytes(word ^ ones * '=') |
           ZeroBytes(word ^ ones * 0x1A);
}

// The lines of a database by the cached INI file's rules (TIniLineReader
// over writable text), deciphered on the way when a key is given. The
// text is taken a block at a time: deciphered in place, and the places of
// the bytes the rules look at (LF, CR, '=', 0x1A) noted as each byte
// passes, which costs the deciphering little (it waits on each byte's key
// anyway); a line is then found from the notes alone, and read while its
// block is fresh. Lines holding a CR
// are closed up in place, so every line lies in the text.
class MarkedLines {
public:
    MarkedLines(char* text, size_t size, const TCipherKey* key)
        : text_(text), end_(size), key_(key), running_(key ? key->StartKey : 0) {}

    // The next line and the offset of its first '=' (npos when none).
    bool Next(std::string_view& line, size_t& equals) {
        if (start_ >= end_) return false;
        size_t firstEquals = std::string_view::npos, crs = 0, stop = end_;
        for (;;) {
            if (mark_ == count_) {
                if (!MarkBlock()) break;  // the text ends without LF
                continue;
            }
            const size_t at = marks_[mark_++];
            const char c = text_[at];
            if (c == '\n') {
                stop = at;
                break;
            }
            if (c == '\x1A') {  // the text ends here
                stop = end_ = at;
                break;
            }
            if (c == '\r')
                ++crs;
            else if (firstEquals == std::string_view::npos)
                firstEquals = at - start_;
        }
        char* const from = text_ + start_;
        size_t length = stop - start_;
        start_ = stop + 1;
        if (crs > 0) {
            if (crs == 1 && from[length - 1] == '\r') {
                --length;  // the CR of CR LF, the most common line
            } else {
                char* out = from;
                for (const char* p = from; p < from + length; ++p)
                    if (*p != '\r') *out++ = *p;
                length = static_cast<size_t>(out - from);
                firstEquals = FindByte(std::string_view(from, length), '=');
            }
        }
        line = std::string_view(from, length);
        equals = firstEquals;
        return true;
    }

private:
    static constexpr size_t kBlockLength = 4096;

    // Deciphers and notes the next block; false at the end of the text.
    bool MarkBlock() {
        if (marked_ >= end_) return false;
        const size_t stop = marked_ + kBlockLength < end_ ? marked_ + kBlockLength : end_;
        uint32_t* marks = marks_.data();  // one over: every byte writes, a marked one keeps it
        size_t count = 0;
        auto* bytes = reinterpret_cast<unsigned char*>(text_);
        if (key_) {
            const TCipherKey key = *key_;
            uint16_t running = running_;
            for (size_t i = marked_; i < stop; ++i) {
                const auto c = static_cast<unsigned char>(bytes[i] ^ (running >> 8));
                bytes[i] = c;
                running = NextRunningKey(running, c, key);
                marks[count] = static_cast<uint32_t>(i);
                count += kMarked[c];
            }
            running_ = running;
        } else {
            // Plain text is looked at eight bytes at a time.
            size_t i = marked_;
            for (; stop - i >= 8; i += 8) {
                uint64_t word = 0;
                for (int b = 7; b >= 0; --b) word = word << 8 | bytes[i + b];  // bytes[i] lowest
                for (uint64_t hits = MarkedBytesOf(word); hits != 0; hits &= hits - 1)
                    marks[count++] = static_cast<uint32_t>(i + static_cast<size_t>(__builtin_ctzll(hits)) / 8);
            }
            for (; i < stop; ++i) {
                marks[count] = static_cast<uint32_t>(i);
                count += kMarked[bytes[i]];
            }
        }
        count_ = count;
        mark_ = 0;
        marked_ = stop;
        return true;
    }

    char* text_;
    size_t end_;  // the text's size, or the first 0x1A once it is met
    const TCipherKey* key_;
    uint16_t running_;
    size_t start_ = 0;   // of the next line
    size_t marked_ = 0;  // bytes deciphered and noted
    std::vector<uint32_t> marks_ = std::vector<uint32_t>(kBlockLength + 1);
    size_t count_ = 0;   // notes of the block
    size_t mark_ = 0;    // the next note to look at
};

// Reads the entry lines of the first occurrence of each of the five
// sections, in file order, by the cached INI file's rules, deciphering
// the text in place first when a key is given.
SectionEntries ReadSections(ByteBuffer& text, const TCipherKey* key, const MessagePump& pump) {
    SectionEntries out;
    // Room for lines of 24 bytes on average, reserved but not yet touched:
    // a database of real lines never moves the array while it grows.
    out.entries.reserve(text.size / 24 + 16);
    bool seen[kSectionCount] = {};
    bool versionSeen = false, inVersion = false;
    int current = -1;
    MarkedLines lines(text.data(), text.size, key);
    std::string_view line;
    size_t equals = 0;
    while (lines.Next(line, equals)) {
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
        if (current < 0 || equals >= cut.size()) continue;
        const auto offset = static_cast<uint32_t>(cut.data() - text.data());
        out.entries.push_back({offset, static_cast<uint16_t>(cut.size()), static_cast<uint16_t>(equals)});
        // The tables that want their keys upper-cased get them so while
        // the line is fresh.
        if (current == kFiles || current == kOtherKill || current == kRegistry)
            for (char *c = text.data() + offset, *stop = c + equals; c < stop; ++c) *c = UpperAscii(*c);
        ++out.count[current];
        Pump(pump);
    }
    return out;
}

// FillTables over text still enciphered with key (plain once its lines
// are read), or plain without one.
SignatureTotals FillTablesFrom(ByteBuffer plainText, const TCipherKey* key, ReferenceDatabase& db,
                               const MessagePump& pump) {
    // The tables refer into the text by 32-bit offsets; the 32-bit program
    // could not hold a larger database anyway.
    if (plainText.size > UINT32_MAX) throw Failure("Out of memory");

    SectionEntries sections = ReadSections(plainText, key, pump);
    db.Version = sections.version.Result();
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

}  // namespace

SignatureTotals FillTables(ByteBuffer plainText, ReferenceDatabase& db, const MessagePump& pump) {
    return FillTablesFrom(std::move(plainText), nullptr, db, pump);
}

SignatureTotals FillTables(std::string_view plainText, ReferenceDatabase& db, const MessagePump& pump) {
    return FillTables(ByteBuffer::Copy(plainText), db, pump);
}

SignatureTotals LoadReferenceData(std::string_view enciphered, const TCipherKey& key, ReferenceDatabase& db,
                                  const MessagePump& pump) {
    return FillTablesFrom(ByteBuffer::Copy(enciphered), &key, db, pump);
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
    // deciphered in place. The cipher refuses only a target of another
    // length than its source, which deciphering in place never meets, so
    // "File format incorrect." has no case left here.
    report.signedByKnownKey = IsSignedByKnownKey(std::string_view(text.data(), text.size), signature);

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

    // Deciphered block by block as the lines are read.
    const SignatureTotals totals = FillTablesFrom(std::move(text), &key, db, pump);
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
