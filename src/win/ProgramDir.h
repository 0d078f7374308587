#pragma once

#include <string>

namespace tw {

// The full path of the running executable.
std::string ExecutablePath();

// The folder of the running executable, with its trailing backslash.
std::string ProgramDirectoryOfExe();

}  // namespace tw
