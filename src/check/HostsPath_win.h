#pragma once
// Where the hosts file really is, and its bytes read within a bound.

#include "quarantine/CopyPlaces.h"

#include <cstddef>
#include <string>

namespace tw {

// HostsFilePath, where the hosts file really is, is the quarantine's
// (quarantine/CopyPlaces.h): Restore writes a held copy back only there, so
// the check and the quarantine must name one and the same file.

// The first limit bytes of the file, and whether there was more; false
// when it cannot be opened or read.
bool ReadFileHead(const std::string& path, size_t limit, std::string& bytes, bool& cut);

}  // namespace tw
