#pragma once
// A registry tree as a failing test prints it: each key's path, and each
// value's name, type and first bytes in hex, instead of gtest's object
// dumps.

#include "quarantine/RegistryFile.h"

#include <cstdio>
#include <ostream>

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
