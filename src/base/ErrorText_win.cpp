/*
 * Turns a system error code into one trimmed line of text, never empty.
 */
#include "base/ErrorText.h"

#include <windows.h>

namespace tw {

std::string SystemErrorText(unsigned long code) {
    char* buffer = nullptr;
    // The system allocates the buffer, hence the cast and LocalFree; inserts such as %1 stay
    // unexpanded because no arguments are given.
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text;
    if (n && buffer) text.assign(buffer, n);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty()) text = "Unknown error " + std::to_string(code);
    return text;
}

}  // namespace tw
