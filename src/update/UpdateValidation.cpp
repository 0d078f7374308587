#include "update/UpdateValidation.h"

#include "ini/BigIniFile.h"

#include <string>

namespace tw {

bool IsUsableReferenceData(std::string_view enciphered, const TCipherKey& key) {
    if (enciphered.empty()) return false;
    std::string plain(enciphered.size(), '\0');
    if (!DecipherBuffer(enciphered.data(), enciphered.size(), plain.data(), key, plain.size()))
        return false;
    const TBigIniFile ini = TBigIniFile::FromText(plain);
    for (const char* section : {"Files", "Checksums", "OtherKill", "Cookies", "Registry"})
        if (ini.SectionExists(section)) return true;
    return false;
}

}  // namespace tw
