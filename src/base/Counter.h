#pragma once
// A count that the program keeps and shows: the scan's counters and the
// usage statistics both count this way.

#include <cstdint>

namespace tw {

// One more, stopping at the largest value a 32-bit counter holds: a count
// that wrapped would read as a negative number of objects.
inline void CountOne(int32_t& counter) {
    if (counter < INT32_MAX) ++counter;
}

}  // namespace tw
