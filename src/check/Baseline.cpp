/*
 * Keeps the accepted state of the checked entries in a text file, one fingerprint per group and
 * place, and tells whether an entry is new or changed against it. Load reads the file through
 * Parse, which fills the items and their index by way of Put; Save and Allow write a complete new
 * text with Render. Items hold the file's order and spelling, while the index finds them without
 * regard to case. Both must change together, since the index stores positions in the items.
 */
#include "check/Baseline.h"

#include "base/FileIo.h"
#include "base/Text.h"

#include <optional>

namespace tw {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char kHeader[] = "; Tarnwick: the system check's baseline (group, where, checksum; tab-separated)";

// Keeps a place on one line and free of tabs, which separate the fields. The percent sign is
// escaped too, so that a place holding the literal text "%09" is written as "%2509" and doesn't
// come back as a tab.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t': out += "%09"; break;
            case '\n': out += "%0A"; break;
            case '\r': out += "%0D"; break;
            case '%': out += "%25"; break;
            default: out += c;
        }
    }
    return out;
}

// Nothing when the text holds a percent sign that is not one of ours.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the sign: in "%2" the position is 0 and the size 2, so it is
        // refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char c = static_cast<char>(high * 16 + low);
        // Accepts only what Escaped writes: "%09" gives 0 * 16 + 9, a tab, but "%41" is refused
        // although its digits are valid.
        if (c != '\t' && c != '\n' && c != '\r' && c != '%') return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

bool IsFingerprint(std::string_view text) {
    if (text.size() != 32) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsGroupWord(std::string_view word) {
    for (int i = 0; i < kCheckGroupCount; ++i)
        if (word == CheckGroupWord(static_cast<TCheckGroup>(i))) return true;
    return false;
}

std::string IndexKey(std::string_view group, std::string_view place) {
    return std::string(group) + '\t' + UpperCaseAscii(place);
}

}  // namespace

void TCheckBaseline::Put(TItem item) {
    // Taken before the item is moved from. A repeated place overwrites the earlier item where it
    // stands, so the last one wins and the other positions in the index stay right.
    const std::string key = IndexKey(item.group, item.place);
    const auto found = index_.find(key);
    if (found != index_.end()) {
        items_[found->second] = std::move(item);
        return;
    }
    index_.emplace(key, items_.size());
    items_.push_back(std::move(item));
}

void TCheckBaseline::Parse(std::string_view text) {
    items_.clear();
    index_.clear();
    // Set even if no line turns out valid; Compare then calls every entry New.
    exists_ = true;
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
    while (!text.empty()) {
        const size_t end = FindByte(text, '\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        const size_t first = line.find('\t'), last = line.rfind('\t');
        // Fewer than two tabs: no room for three fields, and the length computed for the place
        // below would be wrong. Such a line is skipped, not an error for the whole file.
        if (first == std::string_view::npos || first == last) continue;
        const std::string_view group = line.substr(0, first);
        const std::string_view fingerprint = line.substr(last + 1);
        std::optional<std::string> place = Unescaped(line.substr(first + 1, last - first - 1));
        if (!place || place->empty() || !IsGroupWord(group) || !IsFingerprint(fingerprint)) continue;
        Put({std::string(group), std::move(*place), std::string(fingerprint)});
    }
}

std::string TCheckBaseline::Render() const {
    // CRLF and UTF-8's mark: a person opens it in Notepad.
    std::string text(kUtf8Mark);
    text += kHeader;
    text += "\r\n";
    for (const TItem& item : items_) text += item.group + '\t' + Escaped(item.place) + '\t' + item.fingerprint + "\r\n";
    return text;
}

void TCheckBaseline::Load() {
    items_.clear();
    index_.clear();
    exists_ = false;
    const long long length = FileSizeOf(path_);
    // A negative size or an overlong file leaves the state just cleared: no baseline.
    if (length < 0 || length > static_cast<long long>(kMaxBaselineLength)) return;
    try {
        Parse(ReadFileBytes(path_));
    } catch (const std::exception&) {
        // Unreadable: no baseline, and nothing is marked new.
        items_.clear();
        // Parse may have stopped halfway with exists_ already true, so everything is reset.
        index_.clear();
        exists_ = false;
    }
}

bool TCheckBaseline::Save(const std::vector<TCheckEntry>& entries) {
    // Built aside and taken over only after the file is written, so a failed write leaves this
    // baseline as it was. Entries left out of the list drop out of the baseline.
    TCheckBaseline next(path_);
    next.exists_ = true;
    for (const TCheckEntry& e : entries) next.Put({CheckGroupWord(e.group), CheckEntryPlace(e), CheckEntryFingerprint(e)});
    if (!ReplaceFileContents(path_, next.Render())) return false;
    *this = std::move(next);
    return true;
}

bool TCheckBaseline::Allow(const TCheckEntry& entry) {
    // Starts from a copy, so the other items stay. If there was no baseline, the new one holds
    // this entry alone, and Compare then reports every other place as New.
    TCheckBaseline next = *this;
    next.exists_ = true;
    next.Put({CheckGroupWord(entry.group), CheckEntryPlace(entry), CheckEntryFingerprint(entry)});
    if (!ReplaceFileContents(path_, next.Render())) return false;
    *this = std::move(next);
    return true;
}

TCheckVerdict TCheckBaseline::Compare(const TCheckEntry& entry) const {
    // Without a baseline nothing is marked, instead of everything being New.
    if (!exists_) return TCheckVerdict::None;
    const auto found = index_.find(IndexKey(CheckGroupWord(entry.group), CheckEntryPlace(entry)));
    if (found == index_.end()) return TCheckVerdict::New;
    return items_[found->second].fingerprint == CheckEntryFingerprint(entry) ? TCheckVerdict::None
                                                                              : TCheckVerdict::Changed;
}

}  // namespace tw
