#include "quarantine/RegistrySave.h"

#include "base/Text.h"
#include "sys/TextForms.h"
#include "win/RegKey.h"
#include "win/RegistryRoots.h"

#include <algorithm>

namespace tw {

namespace {

// A value that keeps changing size while it is read is given up on after
// this many tries rather than looped on.
constexpr int kReadTries = 4;

// What a value or a key adds to the file besides its names and data: the
// quotes, "=hex(n):", the line ends, the brackets. Only a guide for when to
// stop reading; FormatRegistryFile has the last word on the size.
constexpr size_t kValueLineExtra = 16;
constexpr size_t kKeyLineExtra = 4;

std::string SubkeyPart(const std::string& path) { return path.substr(path.find('\\') + 1); }

// The value at index, as RegEnumValueA gives it: name, type and bytes in
// one call, so that they belong together even while another program
// changes the value. The data buffer grows to the size the system asks
// for, up to the value bound; the name buffer holds the longest name a
// value can have.
LONG ReadValue(HKEY key, DWORD index, std::vector<char>& name, std::vector<BYTE>& data, TRegValue& value) {
    for (int tries = 0; tries < kReadTries; ++tries) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG r = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (r == ERROR_MORE_DATA) {
            // Grown since it was listed, or a name longer than any key may
            // hold (then the size says nothing new, and the tries run out).
            if (size > kMaxRegistryValueLength) return ERROR_MORE_DATA;
            if (size > data.size()) data.resize(size);
            continue;
        }
        if (r != ERROR_SUCCESS) return r;  // ERROR_NO_MORE_ITEMS too
        if (size > data.size() || nameLength >= name.size()) return ERROR_INVALID_DATA;
        value.name.assign(name.data(), nameLength);
        value.isDefault = nameLength == 0;
        value.type = type;
        value.data.assign(reinterpret_cast<const char*>(data.data()), size);
        return ERROR_SUCCESS;
    }
    return ERROR_MORE_DATA;
}

// Every direct subkey's name, or false: a name longer than a key name can
// be, or a listing cut short, would leave part of the tree unsaved.
bool ReadSubkeyNames(HKEY key, std::vector<std::string>& names) {
    char name[kMaxRegistryKeyNameLength + 1];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        const LONG r = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) return true;
        if (r != ERROR_SUCCESS) return false;
        names.emplace_back(name, length);
    }
}

// A key made here and nowhere else: created reports whether the system
// made it or found it, in the same step, so that no other program can slip
// a key in between a look and the write.
LONG CreateKey(HKEY root, const std::string& path, UniqueOwner<RegKeyTraits>& key, bool& created) {
    HKEY handle = nullptr;
    DWORD disposition = 0;
    const LONG r = RegCreateKeyExA(root, SubkeyPart(path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                                   &disposition);
    if (r != ERROR_SUCCESS) return r;
    key.reset(handle);
    created = disposition == REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

LONG WriteValue(HKEY key, const TRegValue& value) {
    // The NT family counts a string's terminator in itself when the byte
    // after the data given is a NUL, whatever size is passed: a text saved
    // without its terminator would come back with one. So the bytes are
    // handed over with something else after them.
    std::vector<BYTE> bytes(value.data.begin(), value.data.end());
    bytes.push_back(1);
    return RegSetValueExA(key, value.name.c_str(), 0, value.type, bytes.data(),
                          static_cast<DWORD>(value.data.size()));
}

LONG WriteKeys(HKEY root, const std::vector<TRegKeyNode>& tree, UniqueOwner<RegKeyTraits> top) {
    for (size_t i = 0; i < tree.size(); ++i) {
        UniqueOwner<RegKeyTraits> made;
        if (i > 0) {
            bool created = false;
            const LONG r = CreateKey(root, tree[i].path, made, created);
            if (r != ERROR_SUCCESS) return r;
            // Only another program could have made it inside our new key.
            if (!created) return ERROR_ALREADY_EXISTS;
        }
        const HKEY key = i == 0 ? top.get() : made.get();
        for (const TRegValue& value : tree[i].values) {
            const LONG r = WriteValue(key, value);
            if (r != ERROR_SUCCESS) return r;
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace

bool ReadKeyTree(HKEY root, const std::string& rootName, const std::string& path, std::vector<TRegKeyNode>& tree) {
    // The file is the code page's text: a key it cannot name is not read.
    bool lost = false;
    const std::string keyPath = AnsiOfPath(path, lost);
    if (lost || RootKeyName(root) != rootName || !IsRegistryKeyPath(rootName + "\\" + keyPath)) return false;
    std::vector<TRegKeyNode> read;
    std::vector<char> name(kMaxRegistryValueNameLength + 1);
    std::vector<BYTE> data(1024);
    // Roughly the text's length so far. It also ends a walk that a key
    // linking back to one above it would make endless.
    size_t textLength = 0;
    // Parent before children without recursion: the subkeys are pushed in
    // reverse, so they come off in the order the registry lists them.
    std::vector<std::string> pending{keyPath};
    while (!pending.empty()) {
        const std::string path = std::move(pending.back());
        pending.pop_back();
        RegKey key;
        // Each from the key above it: a deep key is read like any other.
        if (!key.OpenSteps(root, PathOfAnsi(path), KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS)) return false;
        TRegKeyNode node{rootName + "\\" + path, {}};
        textLength += node.path.size() + kKeyLineExtra;
        for (DWORD index = 0;; ++index) {
            TRegValue value;
            const LONG r = ReadValue(key.get(), index, name, data, value);
            if (r == ERROR_NO_MORE_ITEMS) break;
            if (r != ERROR_SUCCESS) return false;
            textLength += value.name.size() + 3 * value.data.size() + kValueLineExtra;
            if (textLength > kMaxRegistryFileLength) return false;
            node.values.push_back(std::move(value));
        }
        std::vector<std::string> subkeys;
        if (!ReadSubkeyNames(key.get(), subkeys)) return false;
        for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it) pending.push_back(path + "\\" + *it);
        read.push_back(std::move(node));
        if (textLength > kMaxRegistryFileLength) return false;
    }
    std::string error;
    if (!CheckRegistryTree(read, error)) return false;
    tree = std::move(read);
    return true;
}

TRestoreKeyResult WriteKeyTree(const std::vector<TRegKeyNode>& tree, const std::string& expectedKeyPath) {
    std::string error;
    if (!IsRegistryKeyPath(expectedKeyPath) || !CheckRegistryTree(tree, error)) return TRestoreKeyResult::Refused;
    // CheckRegistryTree already keeps every key below the first; this is
    // the line between a quarantined key and, say, a Run key, so it is
    // drawn here again in so many words.
    if (!SameName(tree.front().path, expectedKeyPath)) return TRestoreKeyResult::Refused;
    for (const TRegKeyNode& node : tree)
        if (!IsAtOrBelowKey(node.path, expectedKeyPath)) return TRestoreKeyResult::Refused;

    // IsRegistryKeyPath took only the three roots by their exact names.
    const HKEY root = RootKeyFromName(expectedKeyPath.substr(0, expectedKeyPath.find('\\')));
    UniqueOwner<RegKeyTraits> top;
    bool created = false;
    if (CreateKey(root, tree.front().path, top, created) != ERROR_SUCCESS) return TRestoreKeyResult::Failed;
    if (!created) return TRestoreKeyResult::KeyExists;
    if (WriteKeys(root, tree, std::move(top)) == ERROR_SUCCESS) return TRestoreKeyResult::Restored;
    // Half a key would stand in the way of the next try (it would exist).
    DeleteKeyTree(root, PathOfAnsi(SubkeyPart(tree.front().path)));
    return TRestoreKeyResult::Failed;
}

LONG ReadNamedValue(HKEY key, const std::string& name, TRegValue& value) {
    const auto query = WideRegistry().queryValue;
    const bool wide = query != nullptr;
    const std::wstring wideName = wide ? WideOfUtf8(name) : std::wstring();
    std::vector<BYTE> data(256);
    for (int tries = 0; tries < kReadTries; ++tries) {
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG r = wide ? query(key, wideName.c_str(), nullptr, &type, data.data(), &size)
                            : RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &size);
        if (r == ERROR_MORE_DATA) {
            if (size > kMaxRegistryValueLength) return ERROR_MORE_DATA;
            data.resize(std::max<size_t>(size, data.size() * 2));
            continue;
        }
        if (r != ERROR_SUCCESS) return r;
        if (size > data.size()) return ERROR_INVALID_DATA;
        value.name = name;
        value.isDefault = name.empty();
        value.type = type;
        value.data.assign(reinterpret_cast<const char*>(data.data()), size);
        return ERROR_SUCCESS;
    }
    return ERROR_MORE_DATA;
}

LONG WriteNamedValue(HKEY key, const TRegValue& value) {
    // As WriteValue: something other than a NUL after the bytes, so that
    // the system takes exactly the size given.
    std::vector<BYTE> bytes(value.data.begin(), value.data.end());
    bytes.push_back(1);
    bytes.push_back(1);
    const DWORD size = static_cast<DWORD>(value.data.size());
    const auto set = WideRegistry().setValue;
    if (!set) return RegSetValueExA(key, value.name.c_str(), 0, value.type, bytes.data(), size);
    return set(key, WideOfUtf8(value.name).c_str(), 0, value.type, bytes.data(), size);
}

LONG DeleteNamedValue(HKEY key, const std::string& name) {
    const auto remove = WideRegistry().deleteValue;
    if (!remove) return RegDeleteValueA(key, name.c_str());
    return remove(key, WideOfUtf8(name).c_str());
}

}  // namespace tw
