#pragma once
// What the profile-string writer does to a file's text when it writes keys
// into one section, done in one pass over the text: the close of a window
// whose settings file holds millions of keys must not pay for a read and
// a rewrite of the whole file per key.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

// The text with each key written into the first section of that name
// (blanks around the name and case do not count): the first line of the
// key there (its text before '=', trimmed, in any case) becomes
// "key=value"; a key the section does not hold is added after the
// section's last line that is not blank, in the order given; a missing
// section is added at the end of the text. Every other line stays byte
// for byte, however long.
std::string WriteProfileKeys(std::string_view text, std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace tw
