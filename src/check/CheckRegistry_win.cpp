#include "check/CheckRegistry_win.h"

#include "base/Text.h"
#include "check/WinsockCatalog.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"
#include "win/RegKey.h"

namespace tw {

namespace {

using RegEnumValueWFn = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using RegQueryValueExWFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);

struct TWideValueCalls {
    RegEnumValueWFn enumerate = nullptr;
    RegQueryValueExWFn query = nullptr;
};

// Null on Windows 98, whose program text is the code page.
TWideValueCalls WideValues() {
    static const TWideValueCalls resolved{OptionalEntry<RegEnumValueWFn>("advapi32.dll", "RegEnumValueW"),
                                          OptionalEntry<RegQueryValueExWFn>("advapi32.dll", "RegQueryValueExW")};
    return PathsAreUtf8() ? resolved : TWideValueCalls{};
}

// A value name is at most 16,383 characters; the data is asked for up to
// the bound, and one that is longer is read cut.
constexpr DWORD kNameUnits = 16384;

bool EnumOne(HKEY key, DWORD index, TRawValue& value, LONG& result) {
    const TWideValueCalls wide = WideValues();
    std::string data(kMaxCheckValueLength, '\0');
    DWORD type = REG_NONE, length = static_cast<DWORD>(data.size());
    if (wide.enumerate) {
        std::wstring name(kNameUnits, L'\0');
        DWORD units = kNameUnits;
        result = wide.enumerate(key, index, name.data(), &units, nullptr, &type,
                                reinterpret_cast<BYTE*>(data.data()), &length);
        if (result == ERROR_MORE_DATA) {
            // Too long to read whole: its name, type and first bytes.
            units = kNameUnits;
            length = 0;
            if (wide.enumerate(key, index, name.data(), &units, nullptr, &type, nullptr, &length) != ERROR_SUCCESS)
                return false;
            value.name = PathOfWide(name.c_str(), static_cast<int>(units));
            value.type = type;
            value.cut = true;
            if (!wide.query) return true;
            DWORD bounded = static_cast<DWORD>(data.size());
            const std::wstring wideName = WideOfUtf8(value.name);
            if (wide.query(key, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bounded) ==
                ERROR_SUCCESS)
                data.resize(bounded);
            else
                data.clear();
            value.bytes = std::move(data);
            result = ERROR_SUCCESS;
            return true;
        }
        if (result != ERROR_SUCCESS) return false;
        value.name = PathOfWide(name.c_str(), static_cast<int>(units));
    } else {
        std::string name(kNameUnits, '\0');
        DWORD chars = kNameUnits;
        result = RegEnumValueA(key, index, name.data(), &chars, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                               &length);
        if (result == ERROR_MORE_DATA) {
            chars = kNameUnits;
            if (RegEnumValueA(key, index, name.data(), &chars, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
                return false;
            value.name.assign(name.data(), chars);
            value.type = type;
            value.cut = true;
            result = ERROR_SUCCESS;
            return true;
        }
        if (result != ERROR_SUCCESS) return false;
        value.name.assign(name.data(), chars);
    }
    data.resize(length <= data.size() ? length : data.size());
    value.type = type;
    value.bytes = std::move(data);
    return true;
}

// The texts of a text value's bytes, as the program's text.
std::string TextOfBytes(const std::string& bytes) {
    if (PathsAreUtf8()) return Utf8FromUtf16Le(bytes);
    return std::string(bytes.c_str());
}

}  // namespace

std::vector<TRawValue> ReadValues(const RegKey& key) {
    std::vector<TRawValue> values;
    if (!key) return values;
    for (DWORD index = 0; values.size() < kMaxCheckValuesPerKey; ++index) {
        TRawValue value;
        LONG result = ERROR_SUCCESS;
        if (!EnumOne(key.get(), index, value, result)) {
            if (result == ERROR_NO_MORE_ITEMS || result == ERROR_SUCCESS) break;
            // One value that cannot be read does not hide the ones after it.
            if (index > kMaxCheckValuesPerKey) break;
            continue;
        }
        values.push_back(std::move(value));
    }
    return values;
}

bool ReadValue(const RegKey& key, const std::string& name, TRawValue& value) {
    if (!key) return false;
    const TWideValueCalls wide = WideValues();
    std::string data(kMaxCheckValueLength, '\0');
    DWORD type = REG_NONE, length = static_cast<DWORD>(data.size());
    LONG result;
    if (wide.query) {
        const std::wstring wideName = WideOfUtf8(name);
        result = wide.query(key.get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &length);
    } else {
        result = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &length);
    }
    if (result == ERROR_MORE_DATA) {
        value.cut = true;
        length = 0;
    } else if (result != ERROR_SUCCESS) {
        return false;
    }
    data.resize(length <= data.size() ? length : data.size());
    value.name = name;
    value.type = type;
    value.bytes = std::move(data);
    return true;
}

std::string CheckValueText(DWORD type, const std::string& bytes) {
    if (type == REG_SZ || type == REG_EXPAND_SZ) return TextOfBytes(bytes);
    if (type == REG_MULTI_SZ) {
        // Its texts end at a NUL each, the list at an empty one; a list
        // without its terminators is read as far as it goes.
        const size_t unit = PathsAreUtf8() ? 2 : 1;
        std::string text;
        size_t start = 0;
        for (size_t i = 0; i + unit <= bytes.size() + unit; i += unit) {
            const bool end = i + unit > bytes.size();
            if (!end && !(bytes[i] == '\0' && (unit == 1 || bytes[i + 1] == '\0'))) continue;
            if (i == start) break;
            if (!text.empty()) text += ' ';
            text += TextOfBytes(bytes.substr(start, i - start));
            start = i + unit;
            if (end) break;
        }
        return text;
    }
    if (type == REG_DWORD && bytes.size() == 4) {
        const auto b = [&bytes](int i) { return static_cast<DWORD>(static_cast<unsigned char>(bytes[i])); };
        return std::to_string(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    }
    return HexOf(bytes);
}

}  // namespace tw
