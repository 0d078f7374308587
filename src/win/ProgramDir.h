#pragma once

#include <string>

namespace tw {

// The folder of the running executable, with its trailing backslash.
std::string ProgramDirectoryOfExe();

}  // namespace tw
