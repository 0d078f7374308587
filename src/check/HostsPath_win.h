#pragma once
// Where the hosts file really is, and its bytes read within a bound.

#include <cstddef>
#include <string>

namespace tw {

// The hosts file: in the folder the TCP/IP service's DataBasePath names on
// the NT family (its variables expanded), in the Windows folder on Windows
// 98. Empty when neither can be found out.
std::string HostsFilePath();

// The first limit bytes of the file, and whether there was more; false
// when it cannot be opened or read.
bool ReadFileHead(const std::string& path, size_t limit, std::string& bytes, bool& cut);

}  // namespace tw
