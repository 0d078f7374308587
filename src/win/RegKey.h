#pragma once
// The RAII owner of a registry key.

#include <windows.h>

namespace tw {

class RegKey {
public:
    RegKey() = default;
    ~RegKey() { close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens the key, making it (and the keys above it) when missing.
    bool Create(HKEY root, const char* path, REGSAM access = KEY_READ | KEY_WRITE) {
        close();
        return RegCreateKeyExA(root, path, 0, nullptr, 0, access, nullptr, &key_, nullptr) == ERROR_SUCCESS;
    }
    bool Open(HKEY root, const char* path, REGSAM access = KEY_READ) {
        close();
        return RegOpenKeyExA(root, path, 0, access, &key_) == ERROR_SUCCESS;
    }
    bool HasValue(const char* name) const {
        return key_ && RegQueryValueExA(key_, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    HKEY get() const { return key_; }
    void close() {
        if (key_) RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace tw
