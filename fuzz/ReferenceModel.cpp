/*
 * Builds reference results to compare against the real INI and table code. One half loads a plain
 * database text through tw::TBigIniFile into key and value tables, normalises them and sorts them.
 * The other half, IniModel, parses INI text by itself into sections of lines and applies reads,
 * writes and deletions to them. Its lookups scan linearly and the first match wins. Edits set
 * modified_ only when they change something, and Text() turns the current state back into a file.
 */
#include "ReferenceModel.h"

#include "base/Text.h"
#include "ini/BigIniFile.h"

#include <utility>

namespace twmodel {

namespace {

// Exchange sort around the middle key, moving each value along with its key, so values needs at
// least as many entries as keys. It is not stable, and the order of equal keys follows from the
// exact swaps: two entries K with values 1 and 2 come out as 2, 1, because both scans stop on keys
// equal to the pivot.
void QuickSort(Table& t, long lo, long hi) {
    long i = lo, j = hi;
    // A copy, since the swaps below can move the pivot's own element.
    const std::string pivot = t.keys[static_cast<size_t>((lo + hi) / 2)];
    do {
        while (tw::CompareKeys(t.keys[static_cast<size_t>(i)], pivot) < 0) ++i;
        while (tw::CompareKeys(t.keys[static_cast<size_t>(j)], pivot) > 0) --j;
        if (i <= j) {
            std::swap(t.keys[static_cast<size_t>(i)], t.keys[static_cast<size_t>(j)]);
            std::swap(t.values[static_cast<size_t>(i)], t.values[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (j > lo) QuickSort(t, lo, j);
    if (i < hi) QuickSort(t, i, hi);
}

void AfterEquals(std::vector<std::string>& lines) {
    for (std::string& l : lines) l = std::string(tw::TextAfterEquals(l));
}

void UpperCase(std::vector<std::string>& keys) {
    for (std::string& k : keys) tw::UpperCaseAsciiInPlace(k);
}

}  // namespace

void ExactQuickSort(Table& table) {
    // An empty table would make hi -1 and read keys[0], which does not exist.
    if (table.keys.size() >= 2) QuickSort(table, 0, static_cast<long>(table.keys.size()) - 1);
}

Tables LoadModel(std::string_view plainText) {
    const tw::TBigIniFile ini = tw::TBigIniFile::FromText(plainText);
    Tables t;
    ini.ReadSection("Checksums", t.checksums.keys);
    ini.ReadSectionValues("Checksums", t.checksums.values);
    ini.ReadSection("Cookies", t.cookies.keys);
    ini.ReadSectionValues("Cookies", t.cookies.values);
    AfterEquals(t.cookies.values);
    ini.ReadSection("Files", t.files.keys);
    UpperCase(t.files.keys);
    ini.ReadSectionValues("Files", t.files.values);
    ini.ReadSection("OtherKill", t.process.keys);
    t.process.keys.insert(t.process.keys.end(), t.files.keys.begin(), t.files.keys.end());
    UpperCase(t.process.keys);
    ini.ReadSectionValues("OtherKill", t.process.values);
    // Files values are appended while they are still uncut and unsorted. AfterEquals must run once
    // per entry, and the sort's result for equal keys depends on this input order.
    t.process.values.insert(t.process.values.end(), t.files.values.begin(), t.files.values.end());
    ini.ReadSection("Registry", t.registry.keys);
    UpperCase(t.registry.keys);
    ini.ReadSectionValues("Registry", t.registry.values);
    AfterEquals(t.files.values);
    AfterEquals(t.process.values);
    AfterEquals(t.registry.values);
    ExactQuickSort(t.files);
    ExactQuickSort(t.process);
    ExactQuickSort(t.registry);
    ExactQuickSort(t.checksums);
    return t;
}

IniModel::IniModel(std::string_view text) {
    // Text ends at the first 0x1A; without one, find gives npos and substr keeps everything.
    text = text.substr(0, text.find('\x1A'));
    Section* current = nullptr;
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        std::string line;
        for (char c : text.substr(0, lf))
            if (c != '\r') line += c;
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        // Headers and keys are judged on the first 255 characters only, so an '=' at position 256
        // does not make a line an entry.
        const std::string cut = line.substr(0, 255);
        if (cut.size() >= 2 && cut.front() == '[' && cut.back() == ']') {
            const std::string name = cut.substr(1, cut.size() - 2);
            if (Find(name)) {
                // A repeated section is dropped with its lines, up to the next new header, and the
                // text counts as modified.
                current = nullptr;
                modified_ = true;
            } else {
                sections_.push_back({name, {}});
                // Taken afresh after each push_back, which may move the sections.
                current = &sections_.back();
            }
            continue;
        }
        if (current && cut.find('=') != std::string::npos)
            current->lines.push_back({cut, line.size() > 255 ? line : std::string()});
    }
}

IniModel::Section* IniModel::Find(std::string_view name) {
    for (Section& s : sections_)
        if (tw::SameName(s.name, name)) return &s;
    return nullptr;
}

const IniModel::Section* IniModel::Find(std::string_view name) const {
    return const_cast<IniModel*>(this)->Find(name);
}

const IniModel::Line* IniModel::FindLine(const Section& section, std::string_view key) {
    for (const Line& l : section.lines)
        if (tw::SameName(l.text.substr(0, l.text.find('=')), key)) return &l;
    return nullptr;
}

std::string IniModel::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    const Section* s = Find(section);
    const Line* l = s ? FindLine(*s, key) : nullptr;
    if (!l) return std::string(defaultValue);
    const size_t eq = l->text.find('=');
    // WriteString's cut can lose the '=' when the key has 255 or more characters; the whole text
    // is then returned.
    return eq == std::string::npos ? l->text : l->text.substr(eq + 1);
}

std::vector<std::string> IniModel::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = Find(section))
        for (const Line& l : s->lines) keys.push_back(l.text.substr(0, l.text.find('=')));
    return keys;
}

void IniModel::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string text = (std::string(key) + "=" + std::string(value)).substr(0, 255);
    Section* s = Find(section);
    if (!s) {
        sections_.push_back({std::string(section), {}});
        s = &sections_.back();
    }
    if (Line* l = const_cast<Line*>(FindLine(*s, key))) {
        // Compares with what Text() would emit, so rewriting an identical line leaves modified_
        // alone.
        if (l->Full() == text) return;
        *l = {text, {}};
    } else {
        s->lines.push_back({text, {}});
    }
    modified_ = true;
}

void IniModel::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = Find(section);
    const Line* l = s ? FindLine(*s, key) : nullptr;
    if (!l) return;
    // The pointer's distance from data() is the index to erase. The section stays, even when
    // emptied.
    s->lines.erase(s->lines.begin() + (l - s->lines.data()));
    modified_ = true;
}

void IniModel::EraseSection(std::string_view section) {
    if (const Section* s = Find(section)) {
        sections_.erase(sections_.begin() + (s - sections_.data()));
        modified_ = true;
    }
}

std::string IniModel::Text() const {
    std::string out;
    for (const Section& s : sections_) {
        // A section without lines is still found by Find, but is not written out.
        if (s.lines.empty()) continue;
        out += "[" + s.name + "]\r\n";
        for (const Line& l : s.lines) out += l.Full() + "\r\n";
        out += "\r\n";
    }
    return out;
}

}  // namespace twmodel
