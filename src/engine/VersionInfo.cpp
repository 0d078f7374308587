#include "engine/VersionInfo.h"

#include "base/Text.h"
#include "win/OptionalEntry.h"
#include "win/Path.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace tw {

namespace {

// A version resource is at most 64 KiB by its own length field (the wide
// copy the system makes of it twice that); anything larger claimed for a
// file is not believed.
constexpr DWORD kMaxVersionSize = 256 * 1024;

// The resource by the file's wide name on the NT family, where a name
// outside the code page has no ANSI form to ask by. The block is the
// same either way: its texts are still read through VerQueryValueA, in
// the code page the database's texts are in.
using SizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);

template <typename F>
F VersionEntry(const char* name) {
    HMODULE module = GetModuleHandleA("version.dll");
    return module ? tw::SystemEntry<F>(module, name) : nullptr;
}

DWORD VersionSize(const std::string& path) {
    static const SizeFn wide = VersionEntry<SizeFn>("GetFileVersionInfoSizeW");
    DWORD ignored = 0;
    if (PathsAreUtf8() && wide) return wide(SystemPath(path).c_str(), &ignored);
    return GetFileVersionInfoSizeA(path.c_str(), &ignored);
}

bool VersionBlock(const std::string& path, DWORD size, void* data) {
    static const InfoFn wide = VersionEntry<InfoFn>("GetFileVersionInfoW");
    if (PathsAreUtf8() && wide) return wide(SystemPath(path).c_str(), 0, size, data) != FALSE;
    return GetFileVersionInfoA(path.c_str(), 0, size, data) != FALSE;
}

}  // namespace

void TVersionInfo::SetFileName(const std::string& path) {
    fileName_ = path;
    data_.clear();
    translation_.clear();
    const DWORD size = VersionSize(path);
    if (size == 0 || size > kMaxVersionSize) return;
    std::vector<unsigned char> data(size);
    if (!VersionBlock(path, size, data.data())) return;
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
    const DWORD attributes = PathAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_SYSTEM)) return false;
    TVersionInfo version;
    version.SetFileName(path);
    return UpperCaseAscii(version.StringValue("CompanyName")).find("MICROSOFT") == std::string::npos;
}

}  // namespace tw
