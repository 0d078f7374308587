#include "ini/BigIniFile.h"

#include "base/FileIo.h"
#include "base/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tw {

TBigIniFile::TBigIniFile(std::string fileName, size_t maxLineLength)
    : fileName_(std::move(fileName)), maxLineLength_(maxLineLength) {
    if (!IsFile(fileName_)) return;
    std::string text;
    try {
        text = ReadFileBytes(fileName_);
    } catch (const std::exception&) {
        readFailed_ = true;
        return;
    }
    Parse(std::move(text));
}

TBigIniFile TBigIniFile::FromText(std::string_view text, size_t maxLineLength) {
    TBigIniFile ini;
    ini.maxLineLength_ = maxLineLength;
    ini.Parse(std::string(text));
    return ini;
}

TIniLineReader::TIniLineReader(std::string_view text)
    : text_(text.data()), writable_(nullptr), end_(text.size()) {
    if (const char* eof = FindByte(text.data(), text.size(), '\x1A'))
        end_ = static_cast<size_t>(eof - text.data());
}

TIniLineReader::TIniLineReader(char* text, size_t size)
    : TIniLineReader(std::string_view(text, size)) {
    writable_ = text;
}

bool TIniLineReader::Next(std::string_view& line) {
    if (pos_ >= end_) return false;
    const size_t start = pos_;
    const char* lf = FindByte(text_ + start, end_ - start, '\n');
    const size_t stop = lf ? static_cast<size_t>(lf - text_) : end_;
    pos_ = stop + 1;
    size_t length = stop - start;
    // Most lines end in the CR of CR LF and hold no other.
    if (length > 0 && text_[start + length - 1] == '\r') --length;
    const char* cr = FindByte(text_ + start, length, '\r');
    if (!cr) {
        line = std::string_view(text_ + start, length);
        return true;
    }
    const char* from = text_ + start;
    if (writable_) {
        char* out = writable_ + (cr - text_);
        for (const char* p = cr; p < from + length; ++p)
            if (*p != '\r') *out++ = *p;
        line = std::string_view(from, static_cast<size_t>(out - from));
    } else {
        copy_.clear();
        for (const char* p = from; p < from + length; ++p)
            if (*p != '\r') copy_ += *p;
        line = copy_;
    }
    return true;
}

void TBigIniFile::Parse(std::string text) {
    text_ = std::move(text);
    // Over the text itself: every line handed out lies in text_.
    TIniLineReader reader(text_.data(), text_.size());
    Section* current = nullptr;
    std::string_view line;
    while (reader.Next(line)) {
        const std::string_view cut = line.substr(0, maxLineLength_);
        if (IsIniSectionHeader(cut)) {
            const std::string_view name = IniSectionName(cut);
            if (FindSection(name)) {
                current = nullptr;  // a later duplicate: its lines are dropped
                modified_ = true;
            } else {
                current = &AddSection(name);
            }
            continue;
        }
        if (!current || !FindByte(cut.data(), cut.size(), '=')) continue;
        current->lines.push_back(Line{static_cast<size_t>(line.data() - text_.data()), line.size()});
        ++current->live;
    }
}

TBigIniFile::Section& TBigIniFile::AddSection(std::string_view name) {
    sectionIndex_.emplace(UpperCaseAscii(name), sections_.size());
    sections_.emplace_back();
    sections_.back().name = std::string(name);
    return sections_.back();
}

void TBigIniFile::IndexSections() {
    sectionIndex_.clear();
    for (size_t i = 0; i < sections_.size(); ++i) sectionIndex_.emplace(UpperCaseAscii(sections_[i].name), i);
}

const TBigIniFile::Section* TBigIniFile::FindSection(std::string_view name) const {
    const auto it = sectionIndex_.find(UpperCaseAscii(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

TBigIniFile::Section* TBigIniFile::FindSection(std::string_view name) {
    const auto it = sectionIndex_.find(UpperCaseAscii(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

std::string_view TBigIniFile::Full(const Line& line) const {
    if (line.offset < text_.size()) return std::string_view(text_).substr(line.offset, line.size);
    return std::string_view(written_).substr(line.offset - text_.size(), line.size);
}

namespace {

// FNV-1a over the upper-cased bytes, so names alike but for ASCII case
// meet in one slot; the last step folds the high bits into the low ones
// that pick the slot.
size_t HashName(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(UpperAscii(c));
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 29) ^ (h >> 47));
}

}  // namespace

size_t TBigIniFile::Probe(const Section& section, std::string_view key) const {
    const std::vector<size_t>& slots = section.index.slots;
    const size_t mask = slots.size() - 1;
    size_t i = HashName(key) & mask;
    while (slots[i] != 0 && !SameName(KeyOf(section.lines[slots[i] - 1]), key)) i = (i + 1) & mask;
    return i;
}

void TBigIniFile::BuildIndex(const Section& section) const {
    size_t size = 16;
    while (size < 2 * (section.live + 1)) size *= 2;
    KeyIndex& index = section.index;
    index.slots.assign(size, 0);
    index.used = 0;
    // The last line seen of the key in each slot, where the next one of
    // that key is linked on.
    std::vector<size_t> last(size);
    for (size_t i = 0; i < section.lines.size(); ++i) {
        const Line& line = section.lines[i];
        if (line.size == kNone) continue;
        line.next = kNone;
        const size_t slot = Probe(section, KeyOf(line));
        if (index.slots[slot] == 0) {
            index.slots[slot] = i + 1;
            ++index.used;
        } else {
            section.lines[last[slot]].next = i;
        }
        last[slot] = i;
    }
    section.indexed = true;
}

size_t TBigIniFile::FindLine(const Section& section, std::string_view key) const {
    // The statistics look up four keys at the start and write four at the
    // close: a walk of the section costs less than an index of it.
    if (!section.indexed && section.walks < kWalksBeforeIndex) {
        ++section.walks;
        for (size_t i = 0; i < section.lines.size(); ++i) {
            const Line& line = section.lines[i];
            if (line.size != kNone && SameName(KeyOf(line), key)) return i;
        }
        return kNone;
    }
    if (!section.indexed) BuildIndex(section);
    return section.index.slots[Probe(section, key)] - 1;  // a free slot gives kNone
}

void TBigIniFile::AppendLine(Section& section, std::string_view text) {
    const size_t n = section.lines.size();
    section.lines.push_back(Line{text_.size() + written_.size(), text.size()});
    written_.append(text);
    ++section.live;
    if (!section.indexed) return;
    KeyIndex& index = section.index;
    if (2 * (index.used + 1) > index.slots.size()) {
        section.indexed = false;  // built again, larger, at the next lookup
        return;
    }
    // Its key is the written line's own: a key holding '=' or longer than
    // a line ends earlier than the name it was written under.
    const size_t slot = Probe(section, KeyOf(section.lines[n]));
    size_t at = index.slots[slot];
    if (at == 0) {
        index.slots[slot] = n + 1;
        ++index.used;
        return;
    }
    for (--at; section.lines[at].next != kNone; at = section.lines[at].next) {}
    section.lines[at].next = n;
}

// The line must be the first live one of its key.
void TBigIniFile::RemoveLine(Section& section, size_t n) {
    Line& line = section.lines[n];
    KeyIndex& index = section.index;
    size_t hole = section.indexed ? Probe(section, KeyOf(line)) : kNone;
    if (hole == kNone) {
        // No index to keep.
    } else if (line.next != kNone) {
        index.slots[hole] = line.next + 1;  // the next line of the key now answers for it
    } else {
        // Close the gap: a later entry moves back into the hole unless its
        // own slot lies after the hole, so every probe still reaches it.
        const size_t mask = index.slots.size() - 1;
        for (size_t j = (hole + 1) & mask; index.slots[j] != 0; j = (j + 1) & mask) {
            const size_t home = HashName(KeyOf(section.lines[index.slots[j] - 1])) & mask;
            if (((j - home) & mask) >= ((j - hole) & mask)) {
                index.slots[hole] = index.slots[j];
                hole = j;
            }
        }
        index.slots[hole] = 0;
        --index.used;
    }
    line.size = kNone;
    --section.live;
    if (section.lines.size() >= 64 && section.live < section.lines.size() / 2) Sweep(section);
}

// Drops the deleted lines once they are the most, so a section emptied
// key by key is not walked over its dead lines for ever.
void TBigIniFile::Sweep(Section& section) {
    auto& lines = section.lines;
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const Line& l) { return l.size == kNone; }),
                lines.end());
    section.indexed = false;
    section.index = {};
}

bool TBigIniFile::SectionExists(std::string_view section) const {
    return FindSection(section) != nullptr;
}

std::vector<std::string> TBigIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

std::string TBigIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    const Section* s = FindSection(section);
    const size_t n = s ? FindLine(*s, key) : kNone;
    if (n == kNone) return std::string(defaultValue);
    return std::string(TextAfterEquals(Cut(s->lines[n])));
}

bool TBigIniFile::ValueExists(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    return s && FindLine(*s, key) != kNone;
}

void TBigIniFile::ReadSection(std::string_view section, std::vector<std::string>& keys,
                              const MessagePump& pump) const {
    const Section* s = FindSection(section);
    if (!s) return;
    keys.reserve(keys.size() + s->live);
    for (const Line& l : s->lines) {
        if (l.size == kNone) continue;
        keys.emplace_back(KeyOf(l));
        Pump(pump);
    }
}

void TBigIniFile::ReadSectionValues(std::string_view section,
                                    std::vector<std::string>& lines) const {
    const Section* s = FindSection(section);
    if (!s) return;
    lines.reserve(lines.size() + s->live);
    for (const Line& l : s->lines)
        if (l.size != kNone) lines.emplace_back(Cut(l));
}

std::vector<std::pair<std::string, std::string>> TBigIniFile::ReadSectionPairs(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> pairs;
    const Section* s = FindSection(section);
    if (!s) return pairs;
    if (!s->indexed) BuildIndex(*s);
    pairs.reserve(s->live);
    for (size_t i = 0; i < s->lines.size(); ++i) {
        const Line& l = s->lines[i];
        if (l.size == kNone) continue;
        const std::string_view key = KeyOf(l);
        if (FindLine(*s, key) == i) pairs.emplace_back(key, TextAfterEquals(Cut(l)));
    }
    return pairs;
}

void TBigIniFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    std::string text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append("=").append(value);
    if (text.size() > maxLineLength_) text.resize(maxLineLength_);

    Section* s = FindSection(section);
    if (!s) s = &AddSection(section);
    const size_t n = FindLine(*s, key);
    if (n == kNone) {
        AppendLine(*s, text);
    } else {
        Line& l = s->lines[n];
        if (Full(l) == text) return;
        // The new text keeps the key but for its case, so the line keeps
        // its place in the index.
        l.offset = text_.size() + written_.size();
        l.size = text.size();
        written_.append(text);
    }
    modified_ = true;
}

void TBigIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(section);
    if (!s) return;
    const size_t n = FindLine(*s, key);
    if (n == kNone) return;
    RemoveLine(*s, n);
    modified_ = true;
}

void TBigIniFile::EraseSection(std::string_view section) {
    const Section* s = FindSection(section);
    if (!s) return;
    sections_.erase(sections_.begin() + (s - sections_.data()));
    IndexSections();
    modified_ = true;
}

std::string TBigIniFile::Text() const {
    size_t size = 0;
    for (const Section& s : sections_) {
        if (s.live == 0) continue;
        size += s.name.size() + 6;
        for (const Line& l : s.lines)
            if (l.size != kNone) size += l.size + 2;
    }
    std::string out;
    out.reserve(size);
    // Lines read one after the other, each ending in CR LF in the text as
    // read, go out as they stand, as one run: a file of millions of lines
    // is rendered in a few copies, not millions.
    const auto ends = [&](const Line& l) {
        const size_t end = l.offset + l.size;
        return end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n';
    };
    for (const Section& s : sections_) {
        if (s.live == 0) continue;
        out.append("[").append(s.name).append("]\r\n");
        size_t runStart = 0, runEnd = 0;  // a run of the text as read, CR LF included
        const auto flush = [&] {
            out.append(text_, runStart, runEnd - runStart);
            runStart = runEnd = 0;
        };
        for (const Line& l : s.lines) {
            if (l.size == kNone) continue;
            if (l.offset < text_.size() && ends(l)) {
                if (runEnd != l.offset || runEnd == 0) {
                    flush();
                    runStart = l.offset;
                }
                runEnd = l.offset + l.size + 2;
                continue;
            }
            flush();
            out.append(Full(l)).append("\r\n");
        }
        flush();
        out.append("\r\n");
    }
    return out;
}

bool TBigIniFile::UpdateFile() {
    if (!modified_ || readFailed_ || fileName_.empty()) return true;
    if (!ReplaceFileContents(fileName_, Text())) return false;
    modified_ = false;
    return true;
}

std::string IniWriteWarningText(const std::string& fileName) {
    return "Unable to write to " + UpperCaseAscii(fileName) +
           ".\n\nPlease make sure that the file is available, that its attribute is set to "
           "Archive and that no other program is using it.";
}

}  // namespace tw
