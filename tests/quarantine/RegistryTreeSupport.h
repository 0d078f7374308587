#pragma once
// Registry trees in tests: values made in one line, and a tree printed
// the way a failing test should show it (each key's path; each value's
// name, type and first bytes in hex) instead of gtest's object dumps.

#include "quarantine/RegistryFile.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace twtest {

// A string of exactly length bytes, NULs included.
inline std::string Bytes(const char* text, size_t length) { return std::string(text, length); }

// A value; the nameless one is the key's default.
inline tw::TRegValue Value(const std::string& name, uint32_t type, const std::string& data) {
    return tw::TRegValue{name, name.empty(), type, data};
}

}  // namespace twtest

namespace tw {

inline void PrintTo(const TRegValue& value, std::ostream* os) {
    *os << (value.isDefault ? "@" : "\"" + value.name + "\"") << " type " << value.type << ", "
        << value.data.size() << " bytes:";
    for (size_t i = 0; i < value.data.size() && i < 32; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(value.data[i]));
        *os << hex;
    }
    if (value.data.size() > 32) *os << " ...";
}

inline void PrintTo(const TRegKeyNode& node, std::ostream* os) {
    *os << "\n[" << node.path << "]";
    for (const TRegValue& value : node.values) {
        *os << "\n  ";
        PrintTo(value, os);
    }
}

}  // namespace tw
