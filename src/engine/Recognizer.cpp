// The one question each kind of thing puts to the database, and the
// finding that answers it.
#include "engine/ScanEngine.h"

#include "base/Text.h"
#include "engine/VersionInfo.h"
#include "refdb/Lookup.h"
#include "sys/TextForms.h"
#include "win/RegistryRoots.h"

namespace tw {

TRecognizer::TRecognizer(const ReferenceDatabase& database, const TExclusions* exclusions, MessagePump pump)
    : database_(database),
      exclusions_(exclusions),
      pump_(pump),
      lookup_(std::make_unique<SignatureLookup>(database, PlatformFileProbe(), std::move(pump))) {}

TRecognizer::~TRecognizer() = default;

void TRecognizer::DatabaseChanged() { cookieMatcher_.reset(); }

const TCookieMatcher& TRecognizer::CookieMatcher() const {
    if (!cookieMatcher_) cookieMatcher_ = std::make_unique<TCookieMatcher>(database_.CookieTable.Keys);
    return *cookieMatcher_;
}

std::optional<TFinding> TRecognizer::Unless(TFinding finding) const {
    if (exclusions_ && exclusions_->Covers(finding)) return std::nullopt;
    return finding;
}

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// The database's names are text in the system's code page, and a file's
// own name is compared in that form. A name with a character the code
// page has no form for matches nothing: no near letter stands in for it,
// so a Cyrillic name on a Western system is never taken for a Latin one.
std::optional<std::string> DatabaseFormOfName(std::string_view name) {
    if (IsAscii(name)) return std::string(name);
    bool lost = false;
    std::string ansi = AnsiOfPath(std::string(name), lost);
    if (lost) return std::nullopt;
    return ansi;
}

namespace {

// The name as the database keeps its entries: the name itself when it is
// ASCII, the common case, compared without a copy; else its code-page
// form, kept in converted. Nothing when it has no such form.
std::optional<std::string_view> KeptForm(std::string_view name, std::optional<std::string>& converted) {
    if (IsAscii(name)) return name;
    converted = DatabaseFormOfName(name);
    if (!converted) return std::nullopt;
    return std::string_view(*converted);
}

}  // namespace

std::optional<TFinding> TRecognizer::Process(const TRunningImage& image) const {
    const std::string_view name = FileNamePart(image.Path);
    std::optional<std::string> converted;
    const std::optional<std::string_view> asKept = KeptForm(name, converted);
    if (!asKept) return std::nullopt;
    const SignatureTable& table = database_.ProcessTable;
    const auto check = lookup_->CheckFile(image.Path, *asKept, table.Keys);
    if (check.index < 0) return std::nullopt;
    TFinding finding;
    finding.kind = TFindingKind::Process;
    finding.path = image.Path;
    finding.matched = std::string(name);
    finding.checksum = check.checksum;
    finding.description = table.Values[static_cast<size_t>(check.index)];
    finding.processIds.assign(image.ProcessIds.begin(), image.ProcessIds.end());
    return Unless(std::move(finding));
}

std::optional<TFinding> TRecognizer::File(const std::string& path) const {
    const TKnownName name = FileName(path);
    if (!name) return std::nullopt;
    std::optional<TFinding> finding = FileContent(path, name);
    if (!finding) return std::nullopt;
    return Unless(std::move(*finding));
}

TRecognizer::TKnownName TRecognizer::FileName(const std::string& path) const {
    // Asked for every file on the disk: nothing is copied until a name matches.
    std::optional<std::string> converted;
    const std::optional<std::string_view> asKept = KeptForm(FileNamePart(path), converted);
    if (!asKept) return {};
    return lookup_->MatchName(*asKept, database_.FileTable.Keys);
}

std::optional<TFinding> TRecognizer::FileContent(const std::string& path, TKnownName name) const {
    const auto check = lookup_->CheckContent(path, name);
    const int match = check.unreadable ? check.nameIndex : check.index;
    if (match < 0) return std::nullopt;
    // A matched file is still open from its checksum: its version is read
    // from the bytes already read, not by its path again.
    if (!(check.content ? IsReportableFile(path, *check.content) : IsReportableFile(path))) return std::nullopt;
    TFinding finding;
    finding.kind = TFindingKind::File;
    finding.path = path;
    finding.matched = std::string(FileNamePart(path));
    finding.checksum = check.checksum;
    finding.unchecked = check.unreadable;
    finding.description = database_.FileTable.Values[static_cast<size_t>(match)];
    return finding;
}

std::optional<TFinding> TRecognizer::CookieFile(const std::string& path) const {
    int match = -1;
    try {
        match = CookieMatcher().FindInFile(path, pump_);
    } catch (const std::exception&) {
        // A cookie file that cannot be read (locked, or a folder of that
        // name) is no match.
    }
    if (match < 0) return std::nullopt;
    const SignatureTable& table = database_.CookieTable;
    TFinding finding;
    finding.kind = TFindingKind::Cookie;
    finding.path = path;
    finding.matched = table.Keys[static_cast<size_t>(match)];
    // What Repair checks again before it moves the file: the cookie file as
    // it was when it matched.
    finding.checksum = FileMd5(path);
    finding.unchecked = finding.checksum.empty();
    finding.description = table.Values[static_cast<size_t>(match)];
    return Unless(std::move(finding));
}

std::optional<TFinding> TRecognizer::Key(HKEY root, const std::string& path, const std::string& name) const {
    const SignatureTable& table = database_.RegistryTable;
    std::optional<std::string> converted;
    const std::optional<std::string_view> asKept = KeptForm(name, converted);
    if (!asKept) return std::nullopt;
    const int match = lookup_->FindSignature(*asKept, table.Keys);
    if (match < 0) return std::nullopt;
    TFinding finding;
    finding.kind = TFindingKind::RegistryKey;
    finding.rootName = RootKeyName(root);
    finding.keyPath = path + "\\" + name;
    finding.matched = std::string(*asKept);
    finding.description = table.Values[static_cast<size_t>(match)];
    return Unless(std::move(finding));
}

}  // namespace tw
