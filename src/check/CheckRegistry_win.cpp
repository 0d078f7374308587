/*
 * Reads a registry key's values into TRawValue records and turns their bytes into text. ReadValues
 * walks a key by index through EnumOne, while ReadValue asks for one value by name; both try a
 * 1,024-byte stack buffer first and read again on ERROR_MORE_DATA. Either path takes the wide
 * calls that WideRegistry supplies and falls back to the ANSI ones where the pointer is null.
 * Bytes stay as the registry returned them until CheckValueText reads them by type. There
 * PathsAreUtf8 picks UTF-16LE or plain bytes, so its answer has to agree with the calls that did
 * the reading.
 */
#include "check/CheckRegistry_win.h"

#include "base/Text.h"
#include "check/WinsockCatalog.h"
#include "sys/TextForms.h"
#include "win/RegKey.h"

#include <algorithm>

namespace tw {

namespace {

// A value name is at most 16,383 characters; the data is asked for up to
// the bound, and one that is longer is read cut.
constexpr DWORD kNameUnits = 16384;

// Most values are short: read into a small buffer first, and only a value
// that does not fit into one of the bound.
constexpr DWORD kFirstTry = 1024;

// Fills value from the entry at index and returns true. On false, result tells ReadValues whether
// the key has ended or just this entry could not be read.
bool EnumOne(HKEY key, DWORD index, TRawValue& value, LONG& result) {
    const WideRegistryCalls wide = WideRegistry();
    wchar_t shortName[256];
    std::wstring longName;
    char first[kFirstTry];
    DWORD type = REG_NONE, length = kFirstTry;
    DWORD units = 256;
    if (wide.enumerateValue) {
        result = wide.enumerateValue(key, index, shortName, &units, nullptr, &type, reinterpret_cast<BYTE*>(first), &length);
        if (result == ERROR_MORE_DATA) {
            // The name or the data is longer: their lengths, then a read of both.
            longName.assign(kNameUnits, L'\0');
            // The count goes in as the buffer's size and comes back as the name's length without
            // its terminator, so it is set anew before each call. With no data buffer, length
            // comes back as the data's full size.
            units = kNameUnits;
            length = 0;
            // A failure here leaves result at ERROR_MORE_DATA, so ReadValues goes on to the next
            // index instead of ending the list.
            if (wide.enumerateValue(key, index, longName.data(), &units, nullptr, &type, nullptr, &length) != ERROR_SUCCESS)
                return false;
            value.name = PathOfWide(longName.c_str(), static_cast<int>(units));
            value.type = type;
            // Data of 70,000 bytes sets the mark and gets a buffer of 65,536; data of exactly
            // 65,536 is whole and stays unmarked.
            value.cut = length > kMaxCheckValueLength;
            std::string data(std::min<size_t>(length, kMaxCheckValueLength), '\0');
            DWORD bounded = static_cast<DWORD>(data.size());
            const std::wstring wideName = WideOfUtf8(value.name);
            const LONG r = wide.queryValue ? wide.queryValue(key, wideName.c_str(), nullptr, &type,
                                                   reinterpret_cast<BYTE*>(data.data()), &bounded)
                                      : ERROR_INVALID_FUNCTION;
            if (r == ERROR_SUCCESS)
                data.resize(std::min<size_t>(bounded, data.size()));
            else if (r == ERROR_MORE_DATA)
                value.cut = true;  // grew since: its first bytes, as far as they were read
            else
                data.clear();
            // A value whose data could not be read is still listed, with its name and type but no
            // bytes.
            value.bytes = std::move(data);
            result = ERROR_SUCCESS;
            return true;
        }
        if (result != ERROR_SUCCESS) return false;
        value.name = PathOfWide(shortName, static_cast<int>(units));
    } else {
        char name[256];
        DWORD chars = 256;
        result = RegEnumValueA(key, index, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(first), &length);
        if (result == ERROR_MORE_DATA) {
            std::string longAnsi(kNameUnits, '\0');
            chars = kNameUnits;
            std::string data(kMaxCheckValueLength, '\0');
            length = static_cast<DWORD>(data.size());
            result = RegEnumValueA(key, index, longAnsi.data(), &chars, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &length);
            if (result == ERROR_MORE_DATA) {
                // The data exceeds the bound, so this call passes no data buffer and gets the name
                // and type alone. The value is then listed without bytes, and cut tells it from
                // one that is really empty.
                chars = kNameUnits;
                if (RegEnumValueA(key, index, longAnsi.data(), &chars, nullptr, &type, nullptr, nullptr) !=
                    ERROR_SUCCESS)
                    return false;
                data.clear();
                value.cut = true;
            } else if (result != ERROR_SUCCESS) {
                return false;
            } else {
                data.resize(std::min<size_t>(length, data.size()));
            }
            value.name.assign(longAnsi.data(), chars);
            value.type = type;
            value.bytes = std::move(data);
            result = ERROR_SUCCESS;
            return true;
        }
        if (result != ERROR_SUCCESS) return false;
        value.name.assign(name, chars);
    }
    value.type = type;
    value.bytes.assign(first, std::min<DWORD>(length, kFirstTry));
    return true;
}

// The texts of a text value's bytes, as the program's text.
std::string TextOfBytes(const std::string& bytes) {
    if (PathsAreUtf8()) return Utf8FromUtf16Le(bytes);
    // Stops at the first NUL; the string's own terminator ends data that was stored without one.
    return std::string(bytes.c_str());
}

}  // namespace

std::vector<TRawValue> ReadValues(const RegKey& key) {
    std::vector<TRawValue> values;
    if (!key) return values;
    // The bound counts values read, not indexes tried, so skipped entries take no place in the
    // list. The index has its own limit below, which ends the loop on a key where reads keep
    // failing.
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

// Writes cut only when the first buffer was too small, so the caller passes a fresh TRawValue.
bool ReadValue(const RegKey& key, const std::string& name, TRawValue& value) {
    if (!key) return false;
    const WideRegistryCalls wide = WideRegistry();
    const std::wstring wideName = wide.queryValue ? WideOfUtf8(name) : std::wstring();
    const auto query = [&](BYTE* data, DWORD& length, DWORD& type) {
        return wide.queryValue ? wide.queryValue(key.get(), wideName.c_str(), nullptr, &type, data, &length)
                          : RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, data, &length);
    };
    char first[kFirstTry];
    DWORD type = REG_NONE, length = kFirstTry;
    LONG result = query(reinterpret_cast<BYTE*>(first), length, type);
    std::string data;
    if (result == ERROR_SUCCESS) {
        data.assign(first, std::min<DWORD>(length, kFirstTry));
    } else if (result == ERROR_MORE_DATA) {
        value.cut = length > kMaxCheckValueLength;
        data.assign(std::min<size_t>(length, kMaxCheckValueLength), '\0');
        // The first query left the value's full size in length; it must be the buffer's size again
        // before the second.
        length = static_cast<DWORD>(data.size());
        result = query(reinterpret_cast<BYTE*>(data.data()), length, type);
        if (result == ERROR_SUCCESS)
            data.resize(std::min<size_t>(length, data.size()));
        else if (result == ERROR_MORE_DATA)
            value.cut = true;  // longer than the bound, or grown since
        else
            return false;
    } else {
        return false;
    }
    // The name as the caller spelled it; the registry matches names without regard to case, so the
    // stored spelling may differ.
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
        // Runs one step past the last whole unit, so that a final text without its NUL is still
        // added. Going by whole units keeps UTF-16 aligned: in 41 00 00 01 the two middle zeros
        // belong to different characters and end nothing.
        for (size_t i = 0; i + unit <= bytes.size() + unit; i += unit) {
            const bool end = i + unit > bytes.size();
            if (!end && !(bytes[i] == '\0' && (unit == 1 || bytes[i + 1] == '\0'))) continue;
            // An empty text ends the list. With one-byte units, "a", NUL, "b", NUL, NUL gives "a
            // b": the NUL at 4 is where the next text would start.
            if (i == start) break;
            if (!text.empty()) text += ' ';
            text += TextOfBytes(bytes.substr(start, i - start));
            start = i + unit;
            if (end) break;
        }
        return text;
    }
    if (type == REG_DWORD && bytes.size() == 4) {
        // Lowest byte first: 10 27 00 00 gives 0x2710, shown as 10000. Going through unsigned char
        // keeps a byte of 0x80 or more from spreading its sign over the higher bits.
        const auto b = [&bytes](int i) { return static_cast<DWORD>(static_cast<unsigned char>(bytes[i])); };
        return std::to_string(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    }
    // Also takes a REG_DWORD whose data is not exactly four bytes long.
    return HexOf(bytes);
}

}  // namespace tw
