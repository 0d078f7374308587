#pragma once
// Registry values planted and read back through the wide calls, exactly,
// for the tests of the system check's fixes and their kill driver.
#include "check/CheckEntry.h"
#include "check/CheckRegistry_win.h"
#include "quarantine/QuarantineStore.h"
#include "quarantine/RegistryFile.h"
#include "base/FileIo.h"
#include "sys/TextForms.h"

#include <windows.h>

#include <string>
#include <vector>

namespace twtest {

constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

inline bool SetValueBytes(HKEY root, const std::string& path, const std::string& name, DWORD type,
                          const std::string& bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, tw::WideOfUtf8(path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // Something other than a NUL after the bytes: the system takes exactly the size given.
    std::string buffer = bytes + "\1\1";
    const LONG r = RegSetValueExW(key, tw::WideOfUtf8(name).c_str(), 0, type,
                                  reinterpret_cast<const BYTE*>(buffer.data()), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// Whether the value is there; its type and bytes when it is.
inline bool ReadValueBytes(HKEY root, const std::string& path, const std::string& name, DWORD& type,
                           std::string& bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, tw::WideOfUtf8(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    const std::wstring wide = tw::WideOfUtf8(name);
    LONG r = RegQueryValueExW(key, wide.c_str(), nullptr, &type, nullptr, &size);
    if (r == ERROR_SUCCESS) {
        bytes.assign(size, '\0');
        r = RegQueryValueExW(key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&bytes[0]), &size);
        bytes.resize(size);
    }
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

inline void DeleteValue(HKEY root, const std::string& path, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, tw::WideOfUtf8(path).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, tw::WideOfUtf8(name).c_str());
    RegCloseKey(key);
}

inline std::string WideBytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The entry the check would list for a value of the user's, its data the
// check's text of what is stored there now.
inline tw::TCheckEntry ValueEntry(const std::string& rootName, HKEY root, const std::string& path,
                                  const std::string& name) {
    tw::TCheckEntry e;
    e.placeKind = tw::TCheckPlaceKind::Value;
    e.rootName = rootName;
    e.keyPath = path;
    e.valueName = name;
    e.name = name;
    e.fix = tw::TCheckFix::Remove;
    DWORD type = 0;
    std::string bytes;
    if (ReadValueBytes(root, path, name, type, bytes)) e.data = tw::CheckValueText(type, bytes);
    return e;
}

// The kill test's values: some with names no code page holds whole.
inline std::string KillValueName(int i) {
    const std::wstring name = L"TarnwickKill" + std::to_wstring(i) + (i % 3 == 0 ? L" \x4E2D\x0436" : L"");
    return tw::Utf8OfWide(name.c_str(), static_cast<int>(name.size()));
}

// Whether the quarantine's copy held under entry keeps exactly one value
// of this type and these bytes.
inline bool HoldsValueWhole(const tw::TQuarantineStore& store, const tw::TQuarantineEntry& entry, DWORD type,
                            const std::string& bytes) {
    std::vector<tw::TRegKeyNode> tree;
    std::string error;
    if (!entry.Usable || !tw::ParseRegistryFile(tw::ReadFileBytes(store.FilePath(entry.Name)), tree, error))
        return false;
    return tree.size() == 1 && tree[0].values.size() == 1 && tree[0].values[0].type == type &&
           tree[0].values[0].data == bytes;
}

}  // namespace twtest
