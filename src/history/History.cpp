#include "history/History.h"

#include "base/FileIo.h"
#include "base/Locale.h"


namespace tw {

namespace {

// A file this much beyond the bound was not written by us: not read.
constexpr size_t kHistoryReadLimit = 4 * kHistoryMaxBytes;

// A tab or a line break inside a field would change the file's shape: each
// run of control characters becomes one blank, and none starts or ends it.
void AppendField(std::string& line, std::string_view field, size_t room) {
    size_t take = field.size() < room ? field.size() : room;
    // Never cut a UTF-8 sequence: back up to the start of the character.
    if (take < field.size())
        while (take > 0 && (static_cast<unsigned char>(field[take]) & 0xC0) == 0x80) --take;
    const size_t start = line.size();
    bool blank = false;
    for (size_t i = 0; i < take; ++i) {
        const char c = field[i];
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        if (!control)
            line += c;
        else if (!blank && line.size() > start)
            line += ' ';
        blank = control;
    }
    if (blank && line.size() > start && line.back() == ' ') line.pop_back();
}

std::string HistoryPath(const std::string& programDir) { return programDir + kHistoryFileName; }

std::string ReadHistoryText(const std::string& path) {
    const long long size = FileSizeOf(path);
    if (size <= 0 || static_cast<unsigned long long>(size) > kHistoryReadLimit) return {};
    try {
        std::string text = ReadFileBytes(path);
        return text.size() <= kHistoryReadLimit ? text : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::string HistoryLine(const THistoryEvent& event) {
    std::string line = StampText(event.when);
    line += '\t';
    AppendField(line, event.what, 128);
    line += '\t';
    AppendField(line, event.detail, kHistoryMaxLine > line.size() ? kHistoryMaxLine - line.size() : 0);
    line += "\r\n";
    return line;
}

std::vector<THistoryEvent> ParseHistory(std::string_view text) {
    std::vector<THistoryEvent> events;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t tab1 = line.find('\t');
        if (tab1 == std::string_view::npos) continue;
        const size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) continue;
        THistoryEvent event;
        const std::optional<double> when = ParseStamp(line.substr(0, tab1));
        if (!when) continue;
        event.when = *when;
        event.what = std::string(line.substr(tab1 + 1, tab2 - tab1 - 1));
        if (event.what.empty()) continue;
        // What another writer might have put in a field is made plain again.
        AppendField(event.detail, line.substr(tab2 + 1), kHistoryMaxLine);
        std::string what;
        AppendField(what, event.what, 128);
        event.what = std::move(what);
        events.push_back(std::move(event));
    }
    return events;
}

std::string AppendHistoryLine(std::string_view text, const std::string& line, size_t max) {
    // Whole lines only: a text that does not end in a line break lost its
    // end to something else, and that part is dropped.
    const size_t whole = text.rfind('\n');
    text = whole == std::string_view::npos ? std::string_view() : text.substr(0, whole + 1);
    size_t from = 0;
    while (text.size() - from + line.size() > max && from < text.size()) {
        const size_t next = text.find('\n', from);
        from = next == std::string_view::npos ? text.size() : next + 1;
    }
    std::string result(text.substr(from));
    result += line;
    return result;
}

std::vector<THistoryEvent> ReadHistory(const std::string& programDir) {
    return ParseHistory(ReadHistoryText(HistoryPath(programDir)));
}

bool RecordHistory(const std::string& programDir, std::string_view what, std::string_view detail) {
    return RecordHistory(programDir, {{std::string(what), std::string(detail)}});
}

bool RecordHistory(const std::string& programDir, const std::vector<std::pair<std::string, std::string>>& events) {
    if (events.empty()) return true;
    const std::string path = HistoryPath(programDir);
    try {
        const TFolderLock lock(programDir);
        const double now = NowDateTime();
        std::string text = ReadHistoryText(path);
        for (const auto& [what, detail] : events) text = AppendHistoryLine(text, HistoryLine({now, what, detail}));
        ReplaceFileBytes(path, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace tw
