#pragma once

#include <string>

namespace tw {

// The system's message text for an error code, without the trailing line
// break; "Unknown error <code>" when the system has none.
std::string SystemErrorText(unsigned long code);

}  // namespace tw
