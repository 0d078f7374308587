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
    if (inWord) words.push_back(word);
    return words;
}

bool IsSwitch(const std::string& word, const char* name) {
    return !word.empty() && (word[0] == '/' || word[0] == '-') && SameName(std::string_view(word).substr(1), name);
}

std::optional<std::string> QuotedWord(const std::string& word) {
    if (word.find('"') != std::string::npos) return std::nullopt;
    return "\"" + word + "\"";
}

}  // namespace tw
