#pragma once
// The interval an entry of "Choose how often processes are scanned:"
// stands for, read from the entry's own text.

#include <string_view>

namespace tw {

// Characters 5 to 7 of the text, blanks removed, as a number: minutes for
// the entries 0 to 6, seconds for 7 and 8. 0 when the text holds none.
unsigned IntervalOfSpeedEntry(int index, std::string_view text);

}  // namespace tw
