#pragma once
// What a downloaded database must be before it may take Reference.dat's
// place. The cipher has no header and no check value, so the only sign of
// a good file is what it loads to: an error page, a file enciphered with
// another key, a file never enciphered at all or one whose sections hold
// no entry loads no signature, and the program would start with nothing.

#include "refdb/Crypt.h"
#include "refdb/DatabaseVersion.h"

#include <string_view>

namespace tw {

// True when enciphered, deciphered with key and read by the program's own
// loader, gives at least one signature a lookup can find (a file, process,
// registry key or cookie). Empty data is never usable. version, when
// given, gets what the database says of its version.
bool IsUsableReferenceData(std::string_view enciphered, const TCipherKey& key,
                           TDatabaseVersion* version = nullptr);

}  // namespace tw
