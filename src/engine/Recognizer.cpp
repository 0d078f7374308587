// The one question each kind of thing puts to the database, and the
// finding that answers it.
#include "engine/ScanEngine.h"

#include "base/Text.h"
#include "engine/VersionInfo.h"
#include "refdb/Lookup.h"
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

std::optional<TFinding> TRecognizer::Process(const TRunningImage& image) const {
    const std::string name(FileNamePart(image.Path));
    const SignatureTable& table = database_.ProcessTable;
    const auto check = lookup_->CheckFile(image.Path, name, table.Keys);
    if (check.index < 0) return std::nullopt;
    TFinding finding;
    finding.kind = TFindingKind::Process;
    finding.path = image.Path;
    finding.matched = name;
    finding.checksum = check.checksum;
    finding.description = table.Values[static_cast<size_t>(check.index)];
    finding.processIds.assign(image.ProcessIds.begin(), image.ProcessIds.end());
    return Unless(std::move(finding));
}

std::optional<TFinding> TRecognizer::File(const std::string& path) const {
    // Asked for every file on the disk: nothing is copied until a name matches.
    const std::string_view name = FileNamePart(path);
    const SignatureTable& table = database_.FileTable;
    const auto check = lookup_->CheckFile(path, name, table.Keys);
    const int match = check.unreadable ? check.nameIndex : check.index;
    if (match < 0 || !IsReportableFile(path)) return std::nullopt;
    TFinding finding;
    finding.kind = TFindingKind::File;
    finding.path = path;
    finding.matched = std::string(name);
    finding.checksum = check.checksum;
    finding.unchecked = check.unreadable;
    finding.description = table.Values[static_cast<size_t>(match)];
    return Unless(std::move(finding));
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
    const int match = lookup_->FindSignature(name, table.Keys);
    if (match < 0) return std::nullopt;
    TFinding finding;
    finding.kind = TFindingKind::RegistryKey;
    finding.rootName = RootKeyName(root);
    finding.keyPath = path + "\\" + name;
    finding.matched = name;
    finding.description = table.Values[static_cast<size_t>(match)];
    return Unless(std::move(finding));
}

}  // namespace tw
