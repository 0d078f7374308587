// POSIX body of ErrorText.h: the C library's text for an errno value.
#include "base/ErrorText.h"

#include <cstring>

namespace tw {

std::string SystemErrorText(unsigned long code) { return std::strerror(static_cast<int>(code)); }

}  // namespace tw
