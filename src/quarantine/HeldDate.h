#pragma once
// When an object was put into quarantine, as the index records it: local
// time written "2026-12-20 06:22:49", the same in every locale, so an index
// moved to another machine or read under another language still reads.

#include <optional>
#include <string>
#include <string_view>

namespace tw {

std::string HeldDateText(double dateTime);
// The date-time of a text HeldDateText writes; nothing for any other text
// (the index is anyone's to edit): another form, a day that no calendar
// has, a date Windows cannot show.
std::optional<double> ParseHeldDate(std::string_view text);

}  // namespace tw
