#include "engine/Exclusions.h"

#include "base/FileIo.h"
#include "base/Text.h"
#include "sys/TextForms.h"

namespace tw {

namespace {

// Thousands of exclusions are a few hundred kilobytes; a larger file is
// not one this program wrote.
constexpr long long kMaxFileLength = 4ll * 1024 * 1024;

// Written on the NT family, the file's paths are UTF-8 and it starts with
// UTF-8's byte order mark, which Notepad takes for the encoding.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

const TFindingKind kKinds[] = {TFindingKind::Process, TFindingKind::Cookie, TFindingKind::File,
                               TFindingKind::RegistryKey, TFindingKind::Autostart};

bool IsChecksum(std::string_view text) {
    if (text.size() != 32) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool Matches(const TExclusion& e, TFindingKind kind, const std::string& where, const std::string& checksum) {
    // Paths and key names are compared as Windows compares them, without
    // regard to case; the checksum exactly.
    return e.kind == kind && e.checksum == checksum && SameName(e.where, where);
}

}  // namespace

const char* ExclusionKindWord(TFindingKind kind) {
    switch (kind) {
        case TFindingKind::Process: return "Process";
        case TFindingKind::Cookie: return "Cookie";
        case TFindingKind::File: return "File";
        case TFindingKind::RegistryKey: return "RegistryKey";
        case TFindingKind::Autostart: return "Autostart";
    }
    return "";
}

void TExclusions::Load() {
    items_.clear();
    const long long length = FileSizeOf(path_);
    if (length <= 0 || length > kMaxFileLength) return;
    try {
        Parse(ReadFileBytes(path_));
    } catch (const std::exception&) {
        // Unreadable: nothing is excluded, and the scan reports everything.
        items_.clear();
    }
}

void TExclusions::Parse(std::string_view text) {
    items_.clear();
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
    while (!text.empty()) {
        const size_t end = FindByte(text, '\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        const size_t first = line.find('\t'), last = line.rfind('\t');
        if (first == std::string_view::npos || first == last) continue;
        const std::string_view word = line.substr(0, first);
        const std::string_view where = line.substr(first + 1, last - first - 1);
        const std::string_view checksum = line.substr(last + 1);
        if (where.empty() || (!checksum.empty() && !IsChecksum(checksum))) continue;
        for (const TFindingKind kind : kKinds) {
            if (word != ExclusionKindWord(kind)) continue;
            // A key has no checksum; a line that gives one is not ours.
            if (kind == TFindingKind::RegistryKey && !checksum.empty()) break;
            items_.push_back({kind, std::string(where), std::string(checksum)});
            break;
        }
    }
}

std::string TExclusions::Render() const {
    // CRLF: a person opens it in Notepad.
    std::string text = PathsAreUtf8() ? std::string(kUtf8Mark) : std::string();
    text += "; Tarnwick: findings to always ignore (kind, where, checksum; tab-separated)\r\n";
    for (const TExclusion& e : items_)
        text += std::string(ExclusionKindWord(e.kind)) + '\t' + e.where + '\t' + e.checksum + "\r\n";
    return text;
}

bool TExclusions::Save() const { return ReplaceFileContents(path_, Render()); }

bool TExclusions::Covers(const TFinding& finding) const {
    const std::string where = FindingWhere(finding);
    for (const TExclusion& e : items_)
        if (Matches(e, finding.kind, where, finding.checksum)) return true;
    return false;
}

bool TExclusions::Add(const TFinding& finding) {
    std::string where = FindingWhere(finding);
    if (where.find_first_of("\r\n") != std::string::npos) return false;
    if (!Covers(finding)) items_.push_back({finding.kind, std::move(where), finding.checksum});
    return true;
}

void TExclusions::Remove(size_t index) {
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace tw
