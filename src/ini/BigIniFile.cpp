#include "ini/BigIniFile.h"

#include "base/FileIo.h"
#include "base/Text.h"

#include <algorithm>

namespace tw {

namespace {

std::string_view KeyOf(std::string_view line) {
    return line.substr(0, line.find('='));
}

bool IsSectionHeader(std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

}  // namespace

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
    : text_(text), end_(std::min(text.find('\x1A'), text.size())) {}

bool TIniLineReader::Next(std::string& line) {
    if (pos_ >= end_) return false;
    size_t lf = text_.find('\n', pos_);
    if (lf == std::string_view::npos || lf > end_) lf = end_;
    std::string_view raw = text_.substr(pos_, lf - pos_);
    pos_ = lf + 1;
    // A lone CR is dropped; the CR of CR LF is part of the line's end.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.find('\r') == std::string_view::npos) {
        line.assign(raw);
    } else {
        line.clear();
        for (char c : raw)
            if (c != '\r') line += c;
    }
    return true;
}

void TBigIniFile::Parse(std::string_view text) {
    TIniLineReader reader(text);
    Section* current = nullptr;
    std::string line;
    while (reader.Next(line)) {
        const std::string_view cut = std::string_view(line).substr(0, kMaxLineLength);

        if (IsSectionHeader(cut)) {
            const std::string_view name = cut.substr(1, cut.size() - 2);
            if (FindSection(name)) {
                current = nullptr;  // a later duplicate: its lines are dropped
                modified_ = true;
            } else {
                sections_.push_back(Section{std::string(name), {}});
                current = &sections_.back();
            }
            continue;
        }
        if (!current || cut.find('=') == std::string_view::npos) continue;
        Line entry{std::string(cut), {}};
        if (line.size() > kMaxLineLength) entry.whole = line;
        current->lines.push_back(std::move(entry));
    }
}

const TBigIniFile::Section* TBigIniFile::FindSection(std::string_view name) const {
    for (const Section& s : sections_)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

TBigIniFile::Section* TBigIniFile::FindSection(std::string_view name) {
    for (Section& s : sections_)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

const TBigIniFile::Line* TBigIniFile::FindLine(const Section& section, std::string_view key) {
    for (const Line& l : section.lines)
        if (SameName(KeyOf(l.text), key)) return &l;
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
        keys.emplace_back(KeyOf(l.text));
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
    if (!s) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    for (Line& l : s->lines) {
        if (!SameName(KeyOf(l.text), key)) continue;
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
                           [&](const Line& l) { return SameName(KeyOf(l.text), key); });
    if (it == s->lines.end()) return;
    s->lines.erase(it);
    modified_ = true;
}

void TBigIniFile::EraseSection(std::string_view section) {
    auto it = std::find_if(sections_.begin(), sections_.end(),
                           [&](const Section& s) { return SameName(s.name, section); });
    if (it == sections_.end()) return;
    sections_.erase(it);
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
