#include "ini/BigIniFile.h"

#include "base/FileIo.h"
#include "base/Text.h"

#include <algorithm>
#include <cstring>

namespace tw {

TBigIniFile::TBigIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    if (!IsFile(fileName_)) return;
    std::string text;
    try {
        text = ReadFileBytes(fileName_);
    } catch (const std::exception&) {
        readFailed_ = true;
        return;
    }
    Parse(text);
}

TBigIniFile TBigIniFile::FromText(std::string_view text) {
    TBigIniFile ini;
    ini.Parse(text);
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

void TBigIniFile::Parse(std::string_view text) {
    TIniLineReader reader(text);
    Section* current = nullptr;
    std::string_view line;
    while (reader.Next(line)) {
        const std::string_view cut = CutIniLine(line);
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
        if (!current || cut.find('=') == std::string_view::npos) continue;
        Line entry{std::string(cut), {}};
        if (line.size() > kMaxLineLength) entry.whole = std::string(line);
        current->lines.push_back(std::move(entry));
    }
}

TBigIniFile::Section& TBigIniFile::AddSection(std::string_view name) {
    sectionIndex_.emplace(UpperCaseAscii(name), sections_.size());
    sections_.push_back(Section{std::string(name), {}});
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

const TBigIniFile::Line* TBigIniFile::FindLine(const Section& section, std::string_view key) {
    for (const Line& l : section.lines)
        if (SameName(IniKeyOf(l.text), key)) return &l;
    return nullptr;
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
    const Line* l = s ? FindLine(*s, key) : nullptr;
    if (!l) return std::string(defaultValue);
    return std::string(TextAfterEquals(l->text));
}

bool TBigIniFile::ValueExists(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    return s && FindLine(*s, key);
}

void TBigIniFile::ReadSection(std::string_view section, std::vector<std::string>& keys,
                              const MessagePump& pump) const {
    const Section* s = FindSection(section);
    if (!s) return;
    keys.reserve(keys.size() + s->lines.size());
    for (const Line& l : s->lines) {
        keys.emplace_back(IniKeyOf(l.text));
        Pump(pump);
    }
}

void TBigIniFile::ReadSectionValues(std::string_view section,
                                    std::vector<std::string>& lines) const {
    const Section* s = FindSection(section);
    if (!s) return;
    lines.reserve(lines.size() + s->lines.size());
    for (const Line& l : s->lines) lines.push_back(l.text);
}

void TBigIniFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    std::string text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append("=").append(value);
    if (text.size() > kMaxLineLength) text.resize(kMaxLineLength);

    Section* s = FindSection(section);
    if (!s) s = &AddSection(section);
    for (Line& l : s->lines) {
        if (!SameName(IniKeyOf(l.text), key)) continue;
        if (l.Full() == text) return;
        l.text = std::move(text);
        l.whole.clear();
        modified_ = true;
        return;
    }
    s->lines.push_back(Line{std::move(text), {}});
    modified_ = true;
}

void TBigIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(section);
    if (!s) return;
    auto it = std::find_if(s->lines.begin(), s->lines.end(),
                           [&](const Line& l) { return SameName(IniKeyOf(l.text), key); });
    if (it == s->lines.end()) return;
    s->lines.erase(it);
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
    std::string out;
    for (const Section& s : sections_) {
        if (s.lines.empty()) continue;
        out.append("[").append(s.name).append("]\r\n");
        for (const Line& l : s.lines) out.append(l.Full()).append("\r\n");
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
