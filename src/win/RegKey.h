#pragma once
// The owner of an open registry key: copy deleted, move allowed, closed
// with its owner. Reading a value or the list of subkeys asks the size
// first and tries again a bounded number of times, because another program
// may change the key in between; the type is checked and the terminator
// added here, never trusted from the registry.

#include "sys/Handle.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Empty() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};

class RegKey {
public:
    RegKey() = default;

    // Opens the key, making it (and the keys above it) when missing.
    bool Create(HKEY root, const char* path, REGSAM access = KEY_READ | KEY_WRITE);
    // Opens an existing key; nothing is made.
    bool Open(HKEY root, const char* path, REGSAM access = KEY_READ);
    // The error of the last Create or Open (ERROR_SUCCESS when it worked).
    LONG LastError() const { return error_; }

    HKEY get() const { return key_.get(); }
    explicit operator bool() const { return key_.valid(); }
    void close() { key_.close(); }

    bool HasValue(const char* name) const;

    // A text value (REG_SZ or REG_EXPAND_SZ, unexpanded) into text.
    // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when there is no such value,
    // ERROR_INVALID_DATATYPE when it holds another type, or the system's
    // error; text is untouched unless the result is ERROR_SUCCESS. A value
    // of more than maxLength bytes is not read: ERROR_MORE_DATA.
    LONG QueryString(const char* name, std::string& text, size_t maxLength = SIZE_MAX) const;
    // A REG_DWORD value, with the same results.
    LONG QueryDword(const char* name, DWORD& value) const;

    LONG SetString(const char* name, const std::string& text) const;
    LONG SetDword(const char* name, DWORD value) const;
    LONG DeleteValue(const char* name) const;

    // The names of the direct subkeys in the order the registry lists
    // them; an empty list when there are none or they cannot be read.
    std::vector<std::string> SubkeyNames() const;

    // The same and the keys they name, as the program's text (UTF-8 on the
    // NT family, read and opened through the wide calls; the code page on
    // Windows 98), so that a name outside the code page is one key like
    // any other. A key is opened from the key above it, never by a path
    // from the root, so depth does not matter either.
    std::vector<std::string> ChildNames() const;
    bool OpenChild(HKEY parent, const std::string& name, REGSAM access = KEY_READ);
    // Opens the key at path (the program's text) one name at a time from
    // root, each from the key above it.
    bool OpenSteps(HKEY root, const std::string& path, REGSAM access = KEY_READ);

private:
    UniqueOwner<RegKeyTraits> key_;
    LONG error_ = ERROR_SUCCESS;
};

// The registry's wide calls, reached by name: the product's import table
// must stay within what Windows 98 exports. Resolved once whatever the
// system, and all null on Windows 98 (which has them only as stubs that
// fail, and whose program text is the code page) and while a test pretends
// to be on it: the code page's calls then.
struct WideRegistryCalls {
    using OpenFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
    using EnumerateFn = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, PFILETIME);
    using RemoveFn = LONG(WINAPI*)(HKEY, LPCWSTR);
    using EnumerateValueFn = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    using QueryValueFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    using SetValueFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
    using DeleteValueFn = LONG(WINAPI*)(HKEY, LPCWSTR);
    OpenFn open = nullptr;
    EnumerateFn enumerate = nullptr;
    RemoveFn remove = nullptr;
    EnumerateValueFn enumerateValue = nullptr;
    QueryValueFn queryValue = nullptr;
    SetValueFn setValue = nullptr;
    DeleteValueFn deleteValue = nullptr;
};
WideRegistryCalls WideRegistry();

// Deletes the key at path (the program's text) below root with every key
// below it, the deepest first (the system deletes only keys without
// subkeys), each from the key above it. ERROR_SUCCESS when the key is
// gone; otherwise the first error, the keys deleted before it staying
// deleted. An empty path is refused: it would name the root itself.
LONG DeleteKeyTree(HKEY root, const std::string& path);

}  // namespace tw
