#include "check/HostsPath_win.h"

#include "check/CheckRegistry_win.h"
#include "sys/Handle.h"
#include "sys/OptionalEntry.h"
#include "sys/PathFile.h"
#include "sys/SystemFolders.h"
#include "sys/TextForms.h"
#include "win/RegKey.h"

#include <windows.h>

namespace tw {

namespace {

std::string Expanded(const std::string& text) {
    if (PathsAreUtf8()) {
        const std::wstring wide = WideOfUtf8(text);
        std::wstring out(32768, L'\0');
        const DWORD n = ExpandEnvironmentStringsW(wide.c_str(), out.data(), static_cast<DWORD>(out.size()));
        if (n == 0 || n > out.size()) return {};
        return PathOfWide(out.c_str());
    }
    std::string out(32768, '\0');
    const DWORD n = ExpandEnvironmentStringsA(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (n == 0 || n > out.size()) return {};
    return std::string(out.c_str());
}

}  // namespace

std::string HostsFilePath() {
    if (IsNtFamily()) {
        RegKey parameters;
        TRawValue value;
        if (parameters.OpenSteps(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters") &&
            ReadValue(parameters, "DataBasePath", value) && (value.type == REG_SZ || value.type == REG_EXPAND_SZ)) {
            std::string folder = Expanded(CheckValueText(value.type, value.bytes));
            while (!folder.empty() && folder.back() == '\\') folder.pop_back();
            if (!folder.empty()) return folder + "\\hosts";
        }
        const std::string windows = WindowsFolder();
        return windows.empty() ? std::string() : windows + "\\system32\\drivers\\etc\\hosts";
    }
    const std::string windows = WindowsFolder();
    return windows.empty() ? std::string() : windows + "\\hosts";
}

bool ReadFileHead(const std::string& path, size_t limit, std::string& bytes, bool& cut) {
    const UniqueHandle file(PathCreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!file.valid()) return false;
    bytes.clear();
    cut = false;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
        if (read == 0) return true;
        if (bytes.size() + read > limit) {
            bytes.append(buffer.data(), limit - bytes.size());
            cut = true;
            return true;
        }
        bytes.append(buffer.data(), read);
    }
}

}  // namespace tw
