/*
 * Asks the system for folders, module paths and environment text, and gives them back in the
 * program's own text form. The calls differ in how they report a buffer that is too small: some
 * answer the length they need, which sizes the next try, while the module's path is only cut
 * short, so its buffer doubles blindly. Wide calls are used where their entry exists, ANSI ones
 * otherwise. Failure is an empty string, except that expansion falls back to its input.
 */
#include "sys/SystemFolders.h"

#include "sys/TextForms.h"
#include "sys/WideEntry.h"

namespace tw {

namespace path_detail {
namespace {
TW_WIDE_ENTRY(GetWindowsDirectoryW, UINT(WINAPI*)(LPWSTR, UINT))
TW_WIDE_ENTRY(GetTempPathW, DWORD(WINAPI*)(DWORD, LPWSTR))
TW_WIDE_ENTRY(GetModuleFileNameW, DWORD(WINAPI*)(HMODULE, LPWSTR, DWORD))
TW_WIDE_ENTRY(GetTempFileNameW, UINT(WINAPI*)(LPCWSTR, LPCWSTR, UINT, LPWSTR))
TW_WIDE_ENTRY(GetEnvironmentVariableW, DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD))
TW_WIDE_ENTRY(ExpandEnvironmentStringsW, DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD))
}  // namespace
}  // namespace path_detail

std::string WindowsFolder() {
    if (auto wide = path_detail::GetWindowsDirectoryWEntry()) {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            const UINT n = wide(&buffer[0], static_cast<UINT>(buffer.size()));
            if (n == 0) return {};
            // On success n leaves out the terminator and so is below the size; when the buffer is
            // too small, n is the needed size with the terminator. A folder of 300 characters
            // answers 301 to the first 260, the buffer grows to 302, and the second call answers
            // 300.
            if (n < buffer.size()) return PathOfWide(buffer.c_str(), static_cast<int>(n));
            buffer.assign(n + 1, L'\0');
        }
    }
    char buffer[MAX_PATH + 1] = "";
    const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return {};
    return std::string(buffer, n);
}

std::string TempFolder() {
    if (auto wide = path_detail::GetTempPathWEntry()) {
        std::wstring buffer(MAX_PATH + 1, L'\0');
        for (;;) {
            // This call takes the size first and the buffer second, the reverse of
            // GetWindowsDirectoryW.
            const DWORD n = wide(static_cast<DWORD>(buffer.size()), &buffer[0]);
            if (n == 0) return {};
            if (n < buffer.size()) return PathOfWide(buffer.c_str(), static_cast<int>(n));
            buffer.assign(n + 1, L'\0');
        }
    }
    char buffer[MAX_PATH + 1] = "";
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    if (n == 0 || n >= sizeof buffer) return {};
    return std::string(buffer, n);
}

std::string NewTempFileIn(const std::string& folder, const char* prefix) {
    if (auto wide = path_detail::GetTempFileNameWEntry()) {
        // The function's own limit: the folder it takes is no longer than
        // MAX_PATH - 14, whatever its form.
        wchar_t path[MAX_PATH + 1] = L"";
        // The 0 makes the system pick a unique name and create the file, so it exists on return
        // and is the caller's to delete.
        if (!wide(WideOfUtf8(folder).c_str(), WideOfUtf8(prefix).c_str(), 0, path)) return {};
        return PathOfWide(path);
    }
    char path[MAX_PATH + 1] = "";
    if (!GetTempFileNameA(folder.c_str(), prefix, 0, path)) return {};
    return path;
}

std::string ModulePath(HMODULE module) {
    if (auto wide = path_detail::GetModuleFileNameWEntry()) {
        // A full buffer (n equal to size) means the path was cut short, with no hint of the length
        // needed. Sizes run 260, 520 and so on up to 33280; the next doubling, 66560, is past the
        // limit and ends the search.
        for (DWORD size = MAX_PATH; size <= 0x10000; size *= 2) {
            std::wstring buffer(size, L'\0');
            const DWORD n = wide(module, &buffer[0], size);
            if (n == 0) return {};
            if (n < size) return PathOfWide(buffer.c_str(), static_cast<int>(n));
        }
        return {};
    }
    for (DWORD size = MAX_PATH; size <= 0x10000; size *= 2) {
        std::string buffer(size, '\0');
        const DWORD n = GetModuleFileNameA(module, &buffer[0], size);
        if (n == 0) return {};
        if (n < size) return buffer.substr(0, n);
    }
    return {};
}

namespace {

// Calls fill(buffer, size) until the buffer holds the whole answer: fill
// gives the length it needs (counting the terminator) or what it wrote
// (without), as the system's calls of this kind do; 0 is nothing.
template <typename Char, typename Fill>
std::basic_string<Char> Grown(Fill fill) {
    std::basic_string<Char> buffer(256, Char());
    // The answer can change between two calls, as another thread may set the variable, so one
    // measured retry need not be enough; the count keeps the loop finite.
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD n = fill(&buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            // Cuts the string to the text itself, dropping the terminator and the unused tail.
            buffer.resize(n);
            return buffer;
        }
        buffer.assign(n + 1, Char());
    }
    return {};
}

std::string TextOf(const std::wstring& wide) { return PathOfWide(wide.c_str(), static_cast<int>(wide.size())); }

}  // namespace

std::string EnvironmentVariable(const std::string& name) {
    if (auto wide = path_detail::GetEnvironmentVariableWEntry()) {
        // Converted once, outside the lambda, because Grown may call it several times.
        const std::wstring wideName = WideOfUtf8(name);
        return TextOf(Grown<wchar_t>([&](wchar_t* to, DWORD size) { return wide(wideName.c_str(), to, size); }));
    }
    return Grown<char>([&](char* to, DWORD size) { return GetEnvironmentVariableA(name.c_str(), to, size); });
}

std::string ExpandedEnvironmentStrings(const std::string& text) {
    if (auto wide = path_detail::ExpandEnvironmentStringsWEntry()) {
        const std::wstring wideText = WideOfUtf8(text);
        // Its count includes the terminator.
        std::wstring out = Grown<wchar_t>([&](wchar_t* to, DWORD size) {
            const DWORD n = wide(wideText.c_str(), to, size);
            // Brought to what Grown expects: a fitting count loses its terminator, a larger one
            // passes as the size needed. With 256 characters of room, an answer of 256 becomes 255
            // and is accepted, while 257 stays and makes the buffer grow.
            return n == 0 ? 0 : n <= size ? n - 1 : n;
        });
        // Grown answers empty on failure, so an empty result for text that was not empty gives
        // back the text unexpanded.
        return out.empty() && !text.empty() ? text : TextOf(out);
    }
    std::string out = Grown<char>([&](char* to, DWORD size) {
        const DWORD n = ExpandEnvironmentStringsA(text.c_str(), to, size);
        return n == 0 ? 0 : n <= size ? n - 1 : n;
    });
    return out.empty() && !text.empty() ? text : out;
}

}  // namespace tw
