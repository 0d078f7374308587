#pragma once
// What the profile-string functions read from a file's text and do to it
// when they write keys into one section, each done in one pass over the
// text: the close of a window whose settings file holds millions of keys
// must not pay for a read and a rewrite of the whole file per key.
//
// The rules: a section is the first one of its name (blanks around the
// name and case do not count); a key's line is the first one in it whose
// text before '=' (the whole line when it has none), trimmed, equals the
// key in any case.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

// Each key's value as the profile reader gives it: the text after '='
// trimmed, one pair of matching quotation marks around it taken off, at
// most 2047 characters; nothing when the key is not there.
std::vector<std::optional<std::string>> ReadProfileKeys(std::string_view text, std::string_view section,
                                                        const std::vector<std::string>& keys);

// The text with each key written: its line becomes "key=value"; a key the
// section does not hold is added after the section's last line that is
// not blank, in the order given; a missing section is added at the end.
// Every other line stays byte for byte, however long.
std::string WriteProfileKeys(std::string_view text, std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace tw
