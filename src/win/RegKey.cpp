#include "win/RegKey.h"

#include "base/Text.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"

namespace tw {

WideRegistryCalls WideRegistry() {
    static const WideRegistryCalls resolved{
        OptionalEntry<WideRegistryCalls::OpenFn>("advapi32.dll", "RegOpenKeyExW"),
        OptionalEntry<WideRegistryCalls::EnumerateFn>("advapi32.dll", "RegEnumKeyExW"),
        OptionalEntry<WideRegistryCalls::RemoveFn>("advapi32.dll", "RegDeleteKeyW"),
        OptionalEntry<WideRegistryCalls::EnumerateValueFn>("advapi32.dll", "RegEnumValueW"),
        OptionalEntry<WideRegistryCalls::QueryValueFn>("advapi32.dll", "RegQueryValueExW"),
        OptionalEntry<WideRegistryCalls::SetValueFn>("advapi32.dll", "RegSetValueExW"),
        OptionalEntry<WideRegistryCalls::DeleteValueFn>("advapi32.dll", "RegDeleteValueW")};
    return PathsAreUtf8() ? resolved : WideRegistryCalls{};
}

namespace {

// Deletes the direct subkey name (the program's text) of parent, which
// has no subkeys of its own left.
LONG DeleteChild(HKEY parent, const std::string& name) {
    const auto remove = WideRegistry().remove;
    return remove ? remove(parent, WideOfUtf8(name).c_str()) : RegDeleteKeyA(parent, name.c_str());
}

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

std::vector<std::string> RegKey::ChildNames() const {
    const auto enumWide = WideRegistry().enumerate;
    if (!enumWide) return SubkeyNames();
    std::vector<std::string> names;
    if (!key_) return names;
    wchar_t name[256];  // as SubkeyNames: a longer name is skipped
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name / sizeof name[0];
        const LONG r = enumWide(key_.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_MORE_DATA) continue;
        if (r != ERROR_SUCCESS) break;
        names.push_back(PathOfWide(name, static_cast<int>(length)));
    }
    return names;
}

bool RegKey::OpenChild(HKEY parent, const std::string& name, REGSAM access) {
    const auto openWide = WideRegistry().open;
    // An empty name would open the parent itself again, and a backslash
    // would reach past the child.
    if (name.empty() || name.find('\\') != std::string::npos) {
        error_ = ERROR_INVALID_PARAMETER;
        key_.reset();
        return false;
    }
    HKEY key = nullptr;
    error_ = openWide ? openWide(parent, WideOfUtf8(name).c_str(), 0, access, &key)
                      : RegOpenKeyExA(parent, name.c_str(), 0, access, &key);
    key_.reset(error_ == ERROR_SUCCESS ? key : nullptr);
    return key_.valid();
}

bool RegKey::OpenSteps(HKEY root, const std::string& path, REGSAM access) {
    key_.reset();
    HKEY above = root;
    RegKey step;
    for (size_t start = 0;;) {
        const size_t end = path.find('\\', start);
        const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The keys on the way are only passed through.
        RegKey next;
        if (!next.OpenChild(above, name, end == std::string::npos ? access : KEY_ENUMERATE_SUB_KEYS)) {
            error_ = next.error_;
            return false;
        }
        step = std::move(next);
        above = step.get();
        if (end == std::string::npos) break;
        start = end + 1;
    }
    *this = std::move(step);
    error_ = ERROR_SUCCESS;
    return true;
}

namespace {

// Deletes every key below key, the deepest first.
LONG DeleteSubkeys(const RegKey& key) {
    // The names are read whole before any goes: deleting while listing
    // would shift the listing under us.
    for (const std::string& name : key.ChildNames()) {
        {
            RegKey child;
            if (!child.OpenChild(key.get(), name, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) {
                if (child.LastError() == ERROR_FILE_NOT_FOUND) continue;
                return child.LastError();
            }
            const LONG r = DeleteSubkeys(child);
            if (r != ERROR_SUCCESS) return r;
        }
        const LONG r = DeleteChild(key.get(), name);
        if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
    }
    return ERROR_SUCCESS;
}

}  // namespace

LONG DeleteKeyTree(HKEY root, const std::string& path) {
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    const TPathSplit split = SplitAtLastBackslash(path);
    const std::string name(split.name);
    RegKey parent;
    if (!split.folder.empty() &&
        !parent.OpenSteps(root, std::string(FolderOfPath(path)), KEY_ENUMERATE_SUB_KEYS))
        return parent.LastError();
    const HKEY above = split.folder.empty() ? root : parent.get();
    {
        RegKey key;
        if (!key.OpenChild(above, name, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) return key.LastError();
        const LONG r = DeleteSubkeys(key);
        if (r != ERROR_SUCCESS) return r;
    }
    return DeleteChild(above, name);
}

}  // namespace tw
