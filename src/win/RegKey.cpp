#include "win/RegKey.h"

namespace tw {

namespace {

// A value that keeps growing while it is read is given up on after this
// many tries rather than looped on.
constexpr int kReadTries = 4;

}  // namespace

bool RegKey::Create(HKEY root, const char* path, REGSAM access) {
    HKEY key = nullptr;
    error_ = RegCreateKeyExA(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr);
    key_.reset(error_ == ERROR_SUCCESS ? key : nullptr);
    return key_.valid();
}

bool RegKey::Open(HKEY root, const char* path, REGSAM access) {
    HKEY key = nullptr;
    error_ = RegOpenKeyExA(root, path, 0, access, &key);
    key_.reset(error_ == ERROR_SUCCESS ? key : nullptr);
    return key_.valid();
}

bool RegKey::HasValue(const char* name) const {
    return key_ && RegQueryValueExA(key_.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

LONG RegKey::QueryString(const char* name, std::string& text, size_t maxLength) const {
    if (!key_) return ERROR_INVALID_HANDLE;
    std::vector<BYTE> data(256);
    for (int tries = 0; tries < kReadTries; ++tries) {
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG r = RegQueryValueExA(key_.get(), name, nullptr, &type, data.data(), &size);
        if (r == ERROR_MORE_DATA) {
            // The size asked for counts a terminator, if the value has one.
            if (size - 1 > maxLength) return ERROR_MORE_DATA;
            data.resize(size + 1);
            continue;
        }
        if (r != ERROR_SUCCESS) return r;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATATYPE;
        // The stored bytes need not end in a zero, and may hold one early.
        size_t length = size;
        for (size_t i = 0; i < size; ++i)
            if (data[i] == 0) {
                length = i;
                break;
            }
        if (length > maxLength) return ERROR_MORE_DATA;
        text.assign(reinterpret_cast<const char*>(data.data()), length);
        return ERROR_SUCCESS;
    }
    return ERROR_MORE_DATA;
}

LONG RegKey::QueryDword(const char* name, DWORD& value) const {
    if (!key_) return ERROR_INVALID_HANDLE;
    DWORD type = 0, data = 0, size = sizeof data;
    const LONG r = RegQueryValueExA(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (r == ERROR_MORE_DATA) return ERROR_INVALID_DATATYPE;
    if (r != ERROR_SUCCESS) return r;
    if (type != REG_DWORD || size != sizeof data) return ERROR_INVALID_DATATYPE;
    value = data;
    return ERROR_SUCCESS;
}

LONG RegKey::SetString(const char* name, const std::string& text) const {
    if (!key_) return ERROR_INVALID_HANDLE;
    return RegSetValueExA(key_.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

LONG RegKey::SetDword(const char* name, DWORD value) const {
    if (!key_) return ERROR_INVALID_HANDLE;
    return RegSetValueExA(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
}

LONG RegKey::DeleteValue(const char* name) const {
    if (!key_) return ERROR_INVALID_HANDLE;
    return RegDeleteValueA(key_.get(), name);
}

std::vector<std::string> RegKey::SubkeyNames() const {
    std::vector<std::string> names;
    if (!key_) return names;
    // A key name is at most 255 characters; a longer one from a damaged or
    // hostile hive is skipped, not read past the buffer.
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        const LONG r = RegEnumKeyExA(key_.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_MORE_DATA) continue;
        if (r != ERROR_SUCCESS) break;  // ERROR_NO_MORE_ITEMS, or the key went away
        names.emplace_back(name, length);
    }
    return names;
}

LONG DeleteKeyTree(HKEY root, const std::string& path) {
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    {
        RegKey key;
        if (!key.Open(root, path.c_str(), KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) return key.LastError();
        // The names are read whole before any goes: deleting while listing
        // would shift the listing under us.
        for (const std::string& name : key.SubkeyNames()) {
            const LONG r = DeleteKeyTree(root, path + "\\" + name);
            if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
        }
    }
    return RegDeleteKeyA(root, path.c_str());
}

}  // namespace tw
