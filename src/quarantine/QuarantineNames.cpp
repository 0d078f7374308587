#include "quarantine/QuarantineNames.h"

#include "base/Text.h"
#include "ini/BigIniFile.h"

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

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > TBigIniFile::kMaxLineLength) return false;
    if (name == "." || name == "..") return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < ' ') return false;
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
    }
    if (name.back() == '.' || name.back() == ' ') return false;
    return !IsDeviceName(name);
}

bool CanRecord(std::string_view name, std::string_view folder) {
    return IsPlainFileName(name) && name.find('=') == std::string_view::npos &&
           name.size() + 1 + folder.size() <= TBigIniFile::kMaxLineLength;
}

bool IsAbsoluteFolder(std::string_view folder) {
    const bool drive = folder.size() >= 2 && folder[1] == ':' &&
                       ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')) &&
                       (folder.size() == 2 || folder[2] == '\\');
    const bool share = folder.size() > 2 && folder[0] == '\\' && folder[1] == '\\';
    return drive || share;
}

}  // namespace tw
