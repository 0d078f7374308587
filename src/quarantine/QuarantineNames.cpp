#include "quarantine/QuarantineNames.h"

#include "base/Text.h"

namespace tw {

namespace {

bool IsDeviceName(std::string_view name) {
    // The system takes "con.txt" for the console as well: only the part
    // before the first dot counts.
    std::string base = UpperCaseAscii(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"})
        if (base == device) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

namespace {

// One name in a folder, a trailing dot or blank allowed: the program names
// files on the NT family in the form the system takes as it is.
bool IsPlainPart(std::string_view name) {
    if (name.empty() || name.size() > kMaxHeldNameLength) return false;
    // ".", "..", "..." and the like name no folder of their own.
    if (name.find_first_not_of(". ") == std::string_view::npos) return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < ' ') return false;
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
    }
    return !IsDeviceName(name);
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    return IsPlainPart(name) && name.back() != '.' && name.back() != ' ';
}

bool CanRecord(std::string_view name, std::string_view folder) {
    return IsPlainFileName(name) && name.find('=') == std::string_view::npos &&
           name.size() + 1 + folder.size() <= kMaxIndexLineLength;
}

bool IsPlainLocalFolder(std::string_view folder) {
    if (folder.size() < 2 || folder.size() > kMaxHeldPathLength || folder[1] != ':') return false;
    const char drive = folder[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))) return false;
    if (folder.size() == 2) return true;
    if (folder[2] != '\\') return false;
    for (size_t start = 3;;) {
        const size_t end = folder.find('\\', start);
        if (!IsPlainPart(folder.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace tw
