#pragma once
// A saved scan report read back as the program's text: on the NT family
// it is UTF-16 with its byte order mark, on Windows 98 the code page.

#include "TestSupport.h"
#include "sys/TextForms.h"

#include <string>

namespace twtest {

inline std::string SavedReportText(const std::string& path) {
    const std::string bytes = ReadFile(path);
    if (bytes.compare(0, 2, "\xFF\xFE") != 0) return bytes;
    std::wstring wide((bytes.size() - 2) / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                       static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    return tw::PathOfWide(wide.c_str(), static_cast<int>(wide.size()));
}

}  // namespace twtest
