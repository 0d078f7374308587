#include "engine/VersionInfo.h"

#include "base/Text.h"
#include "base/VersionResource.h"
#include "refdb/Lookup.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"
#include "sys/LongPath.h"
#include "sys/PathFile.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace tw {

namespace {

// A version resource is at most 64 KiB by its own length field (the wide
// copy the system makes of it twice that); anything larger claimed for a
// file is not believed.
constexpr DWORD kMaxVersionSize = 256 * 1024;

// The system's reader, kept for the 16-bit programs whose resources only
// it knows. The resource by the file's wide name on the NT family, where a
// name outside the code page has no ANSI form to ask by.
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

// The texts come out in the code page the database's texts are in, as
// VerQueryValueA gives them.
std::string AnsiOfUtf16(const std::u16string& text) {
    if (text.empty()) return {};
    const std::wstring wide(text.begin(), text.end());
    const int length = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &out[0], n, nullptr, nullptr);
    return out;
}

// Reads through an opening of the file; none (it could not be opened)
// reads nothing, and the file has no version to tell.
ReadAtFn ReaderOf(TFileContent* content) {
    if (!content) return [](uint64_t, void*, size_t) -> size_t { return 0; };
    return [content](uint64_t offset, void* to, size_t length) { return content->ReadAt(offset, to, length); };
}

bool IsReportable(const std::string& path, const ReadAtFn& read) {
    // By the path: under Wine the handle's information call asks for the
    // volume too, and costs fifty times as much.
    const DWORD attributes = PathAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_SYSTEM)) return false;
    TVersionInfo version;
    version.SetFromFile(path, read);
    return UpperCaseAscii(version.StringValue("CompanyName")).find("MICROSOFT") == std::string::npos;
}

}  // namespace

void TVersionInfo::SetFileName(const std::string& path) {
    const std::unique_ptr<TFileContent> content = PlatformFileProbe().open(path);
    SetFromFile(path, ReaderOf(content.get()));
}

void TVersionInfo::SetFromFile(const std::string& path, const ReadAtFn& read) {
    fileName_ = path;
    data_.clear();
    translation_.clear();
    system_ = false;
    std::string block;
    switch (ReadVersionResource(read, block)) {
        case VersionResourceResult::None: return;
        case VersionResourceResult::Found:
            translation_ = VersionTranslation(block);
            data_.assign(block.begin(), block.end());
            return;
        case VersionResourceResult::OldFormat: break;
    }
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
    system_ = true;
}

std::string TVersionInfo::StringValue(const std::string& name) const {
    if (data_.empty() || translation_.empty()) return {};
    if (!system_) {
        const std::string_view block(reinterpret_cast<const char*>(data_.data()), data_.size());
        return AnsiOfUtf16(VersionString(block, translation_, name));
    }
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
    const std::unique_ptr<TFileContent> content = PlatformFileProbe().open(path);
    return IsReportable(path, ReaderOf(content.get()));
}

bool IsReportableFile(const std::string& path, TFileContent& content) {
    return IsReportable(path, ReaderOf(&content));
}

}  // namespace tw
