/*
 * Reads a speed entry's text into a timer interval in milliseconds, or 0 if unreadable.
 */
#include "monitor/SpeedEntries.h"

#include <string>

namespace tw {

unsigned IntervalOfSpeedEntry(int index, std::string_view text) {
    if (index < 0 || text.size() < 5) return 0;
    std::string digits;
    for (char c : text.substr(4, 3))
        if (c != ' ') digits += c;
    if (digits.empty()) return 0;
    unsigned number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    // The number 10 gives 600000 at index 6, 10000 at index 7.
    return number * (index <= 6 ? 60000u : 1000u);
}

}  // namespace tw
