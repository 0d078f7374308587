#pragma once
// The words of a command line, as the program reads its own: what the
// command line's switches and the scheduled scan's task both speak.

#include <optional>
#include <string>
#include <vector>

namespace tw {

// The words of a command line as Windows programs split them: blanks
// separate, double quotes group (and are dropped).
std::vector<std::string> SplitCommandLine(const std::string& line);

// What follows the program's own name in a whole command line (quoted up
// to the next quote, else up to the first blank), blanks after it
// skipped. A line that begins with a switch holds no name: a starter may
// give only the arguments (Wine's task scheduler starts a task so), and
// the first switch must not be taken for the program.
std::string ArgumentsOfCommandLine(const std::string& line);

// "/name" or "-name", in any letter case.
bool IsSwitch(const std::string& word, const char* name);

// The word in double quotes, so that SplitCommandLine gives it back whole
// whatever blanks it holds; nothing for a word holding a double quote,
// which no quoting carries through.
std::optional<std::string> QuotedWord(const std::string& word);

}  // namespace tw
