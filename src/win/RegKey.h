#pragma once
// The RAII owner of a registry key.

#include <windows.h>

#include <string>
#include <vector>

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

// ---- reading one value
// The size a value reports can change between two calls, and its data need
// not end in a zero, so the reads below loop a bounded number of times,
// check the type and end the text themselves.

enum class RegRead { Ok, Missing, WrongType, Failed };

// A text value (REG_SZ, or REG_EXPAND_SZ unexpanded), up to its first zero.
// out is left untouched unless the result is Ok.
inline RegRead ReadStringValue(HKEY key, const char* name, std::string& out) {
    std::vector<BYTE> data(256);
    for (int tries = 0; tries < 8; ++tries) {
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG r = RegQueryValueExA(key, name, nullptr, &type, data.data(), &size);
        if (r == ERROR_FILE_NOT_FOUND) return RegRead::Missing;
        if (r == ERROR_MORE_DATA) {
            data.resize(static_cast<size_t>(size) + 1);
            continue;
        }
        if (r != ERROR_SUCCESS) return RegRead::Failed;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return RegRead::WrongType;
        size_t n = 0;
        while (n < size && n < data.size() && data[n] != 0) ++n;
        out.assign(reinterpret_cast<const char*>(data.data()), n);
        return RegRead::Ok;
    }
    return RegRead::Failed;
}

// A 32-bit number (REG_DWORD). out is left untouched unless the result is Ok.
inline RegRead ReadDwordValue(HKEY key, const char* name, DWORD& out) {
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (r == ERROR_FILE_NOT_FOUND) return RegRead::Missing;
    if (r == ERROR_MORE_DATA) return RegRead::WrongType;
    if (r != ERROR_SUCCESS) return RegRead::Failed;
    if (type != REG_DWORD || size != sizeof value) return RegRead::WrongType;
    out = value;
    return RegRead::Ok;
}

}  // namespace tw
