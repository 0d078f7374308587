/*
 * Splits, trims and quotes command lines by one simple quote rule, in which a backslash is an
 * ordinary character and does not escape a quote.
 */
#include "base/CommandWords.h"

#include "base/Text.h"

#include <string_view>

namespace tw {

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : line) {
        if (c == '"') {
            // A quote only toggles grouping, so a"b c"d is the one word ab cd. Marking the word as
            // begun keeps "" as an empty word.
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it; an unclosed quote also ends here.
    if (inWord) words.push_back(word);
    return words;
}

std::string ArgumentsOfCommandLine(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return {};
    // Only a slash counts here, though IsSwitch also takes a dash.
    if (line[at] != '/') {
        if (line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            // Without a closing quote the whole line is the name, leaving no arguments.
            at = close == std::string::npos ? line.size() : close + 1;
        } else {
            at = line.find_first_of(" \t", at);
            if (at == std::string::npos) at = line.size();
        }
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return {};
    }
    return line.substr(at);
}

bool IsSwitch(const std::string& word, const char* name) {
    return !word.empty() && (word[0] == '/' || word[0] == '-') && SameName(std::string_view(word).substr(1), name);
}

std::optional<std::string> QuotedWord(const std::string& word) {
    if (word.find('"') != std::string::npos) return std::nullopt;
    return "\"" + word + "\"";
}

}  // namespace tw
