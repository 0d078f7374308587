#pragma once
// What a downloaded database must be before it may take Reference.dat's
// place. The cipher has no header and no check value, so the only sign of
// a good file is what it deciphers to: an error page, a file enciphered
// with another key or a file never enciphered at all deciphers to noise,
// and noise holds none of the sections the loader reads.

#include "refdb/Crypt.h"

#include <string_view>

namespace tw {

// True when enciphered deciphers with key into text that has at least one
// of the sections Files, Checksums, OtherKill, Cookies or Registry (in any
// letter case, as the loader compares them). Empty data is never usable.
bool IsUsableReferenceData(std::string_view enciphered, const TCipherKey& key);

}  // namespace tw
