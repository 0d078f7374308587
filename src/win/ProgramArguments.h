#pragma once
// The program's own command line.

#include <string>

namespace tw {

// The program's arguments (the command line after the program's own
// name, ArgumentsOfCommandLine) as the program's text: on the NT family
// from the wide command line, so a /report FILE named outside the code
// page arrives whole.
std::string ProgramArguments();

}  // namespace tw
