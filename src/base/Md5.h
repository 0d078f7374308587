#pragma once
// MD5 of bytes in memory, for what the program tells apart by checksum
// without a file to hand it (a registry value's data as the check saw it).
// Portable; files are hashed by the system's provider (refdb/Lookup.h).

#include <string>
#include <string_view>

namespace tw {

// 32 lower-case hex digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace tw
