#pragma once
// The registry as the system check reads it: every value of a key with its
// name, type and bytes, names in any script exact (the wide calls on the NT
// family), a value's bytes read up to a bound, and a value's text as the
// check shows and compares it.

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tw {

class RegKey;

// A value's bytes are read up to this; a longer one is cut and marked.
constexpr size_t kMaxCheckValueLength = 64 * 1024;
// The most values and subkeys listed of one key.
constexpr size_t kMaxCheckValuesPerKey = 4096;

struct TRawValue {
    std::string name;   // the program's text
    DWORD type = REG_NONE;
    std::string bytes;  // as stored; a text value's in UTF-16LE on the NT family
    bool cut = false;   // longer than kMaxCheckValueLength
};

// Every value of key, in the order the registry lists them.
std::vector<TRawValue> ReadValues(const RegKey& key);
// One value by name; false when it is not there or cannot be read.
bool ReadValue(const RegKey& key, const std::string& name, TRawValue& value);

// The value's text: a text value as the program's text up to its first
// NUL (a value without its terminator is read as far as it goes); a
// number in decimal; a list of texts joined by blanks; anything else as
// lower-case hex.
std::string CheckValueText(DWORD type, const std::string& bytes);

}  // namespace tw
