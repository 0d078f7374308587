#include "settings/ProfileText.h"

#include "base/Text.h"

#include <algorithm>

namespace tw {

namespace {

std::string_view Trimmed(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

// Where the section's lines lie in the text: from after its header line
// to the next header line. Only the lines that hold a '[' can be headers,
// so the rest of a file of millions of keys is passed over in long strides.
struct SectionSpan {
    bool found = false;
    size_t begin = 0, end = 0;
};

// The start of the line that holds pos, or npos when anything but blanks
// stands before pos on it.
size_t HeaderLineStart(std::string_view text, size_t pos) {
    while (pos > 0 && text[pos - 1] != '\n') {
        if (static_cast<unsigned char>(text[pos - 1]) > ' ') return std::string_view::npos;
        --pos;
    }
    return pos;
}

size_t LineEnd(std::string_view text, size_t pos) {
    const char* lf = FindByte(text.data() + pos, text.size() - pos, '\n');
    return lf ? static_cast<size_t>(lf - text.data()) + 1 : text.size();
}

// The next header line at or after from: its start, and its end in end.
size_t NextHeader(std::string_view text, size_t from, size_t& end) {
    for (size_t pos = from; pos < text.size();) {
        const char* open = FindByte(text.data() + pos, text.size() - pos, '[');
        if (!open) break;
        const size_t at = static_cast<size_t>(open - text.data());
        const size_t start = HeaderLineStart(text, at);
        if (start != std::string_view::npos && start >= from) {
            end = LineEnd(text, at);
            return start;
        }
        pos = at + 1;
    }
    end = text.size();
    return text.size();
}

SectionSpan FindSection(std::string_view text, std::string_view section) {
    SectionSpan span;
    size_t end = 0;
    for (size_t start = NextHeader(text, 0, end); start < text.size(); start = NextHeader(text, end, end)) {
        const std::string_view header = Trimmed(text.substr(start, end - start));
        const size_t close = header.find(']');
        const std::string_view name =
            Trimmed(header.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        if (!SameName(name, section)) continue;
        span.found = true;
        span.begin = end;
        size_t ignored = 0;
        span.end = NextHeader(text, end, ignored);
        break;
    }
    return span;
}

// The keys of a section's lines, one line at a time.
class SectionLines {
public:
    SectionLines(std::string_view text, SectionSpan span) : text_(text), pos_(span.begin), end_(span.end) {}
    // The next line that is not blank, [start, stop) with its line end.
    bool Next(size_t& start, size_t& stop) {
        while (pos_ < end_) {
            start = pos_;
            stop = std::min(LineEnd(text_, pos_), end_);
            pos_ = stop;
            if (!Trimmed(text_.substr(start, stop - start)).empty()) return true;
        }
        return false;
    }

private:
    std::string_view text_;
    size_t pos_, end_;
};

std::string_view KeyOf(std::string_view line) { return Trimmed(line.substr(0, line.find('='))); }

// The first of the keys not yet met that the line is the line of.
size_t KeyOfLine(std::string_view line, const std::vector<bool>& met,
                 const std::vector<std::string_view>& keys) {
    const std::string_view key = KeyOf(line);
    size_t k = 0;
    while (k < keys.size() && (met[k] || !SameName(keys[k], key))) ++k;
    return k;
}

}  // namespace

std::vector<std::optional<std::string>> ReadProfileKeys(std::string_view text, std::string_view section,
                                                        const std::vector<std::string>& keys) {
    std::vector<std::optional<std::string>> values(keys.size());
    const std::vector<std::string_view> names(keys.begin(), keys.end());
    std::vector<bool> met(keys.size(), false);
    SectionLines lines(text, FindSection(text, section));
    size_t start = 0, stop = 0;
    while (lines.Next(start, stop)) {
        const std::string_view line = text.substr(start, stop - start);
        const size_t k = KeyOfLine(line, met, names);
        if (k == keys.size()) continue;
        met[k] = true;
        const size_t eq = line.find('=');
        std::string_view value = eq == std::string_view::npos ? std::string_view() : Trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        values[k] = std::string(value.substr(0, 2047));
    }
    return values;
}

std::string WriteProfileKeys(std::string_view text, std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& keys) {
    std::vector<std::string_view> names;
    size_t extra = section.size() + 8;
    for (const auto& [key, value] : keys) {
        names.push_back(key);
        extra += key.size() + value.size() + 3;
    }
    std::vector<bool> written(keys.size(), false);
    std::string out;
    out.reserve(text.size() + extra);

    const SectionSpan span = FindSection(text, section);
    size_t copied = 0;  // the text before it is in out
    size_t last = span.begin;  // after the section's last line that is not blank
    SectionLines lines(text, span);
    size_t start = 0, stop = 0;
    while (lines.Next(start, stop)) {
        last = stop;
        const std::string_view line = text.substr(start, stop - start);
        const size_t k = KeyOfLine(line, written, names);
        if (k == keys.size()) continue;
        written[k] = true;
        out.append(text.substr(copied, start - copied));
        out.append(keys[k].first).append("=").append(keys[k].second);
        const bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
        out.append(crlf ? "\r\n" : line.back() == '\n' ? "\n" : "");
        copied = stop;
    }
    // The keys not found: after the section's last line, or in a section
    // of their own at the end.
    const size_t at = span.found ? last : text.size();
    out.append(text.substr(copied, at - copied));
    if (!span.found || std::find(written.begin(), written.end(), false) != written.end()) {
        if (!out.empty() && out.back() != '\n') out += "\r\n";
        if (!span.found) out.append("[").append(section).append("]\r\n");
        for (size_t i = 0; i < keys.size(); ++i)
            if (!written[i]) out.append(keys[i].first).append("=").append(keys[i].second).append("\r\n");
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace tw
