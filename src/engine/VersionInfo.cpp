#include "engine/VersionInfo.h"

#include "base/Text.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace tw {

namespace {

// A version resource is at most 64 KiB by its own length field (the wide
// copy the system makes of it twice that); anything larger claimed for a
// file is not believed.
constexpr DWORD kMaxVersionSize = 256 * 1024;

}  // namespace

void TVersionInfo::SetFileName(const std::string& path) {
    fileName_ = path;
    data_.clear();
    translation_.clear();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0 || size > kMaxVersionSize) return;
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) && value && length >= 4) {
        WORD pair[2];
        std::memcpy(pair, value, sizeof pair);
        char hex[9];
        std::snprintf(hex, sizeof hex, "%04X%04X", pair[0], pair[1]);
        translation_ = hex;
    }
    data_ = std::move(data);
}

std::string TVersionInfo::StringValue(const std::string& name) const {
    if (data_.empty() || translation_.empty()) return {};
    const std::string query = "\\StringFileInfo\\" + translation_ + "\\" + name;
    void* value = nullptr;
    UINT length = 0;
    // VerQueryValue does not write, whatever its prototype says.
    auto* block = const_cast<unsigned char*>(data_.data());
    if (!VerQueryValueA(block, query.c_str(), &value, &length) || !value || length == 0) return {};
    // The length counts characters, the terminator mostly included; the
    // text ends at the first zero, never past the block.
    const auto* text = static_cast<const char*>(value);
    const auto* end = reinterpret_cast<const char*>(data_.data() + data_.size());
    size_t n = 0;
    while (n < length && text + n < end && text[n] != 0) ++n;
    return std::string(text, n);
}

bool IsReportableFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_SYSTEM)) return false;
    TVersionInfo version;
    version.SetFileName(path);
    return UpperCaseAscii(version.StringValue("CompanyName")).find("MICROSOFT") == std::string::npos;
}

}  // namespace tw
