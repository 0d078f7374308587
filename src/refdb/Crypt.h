#pragma once
// The stream cipher of Reference.dat. Each byte is XORed with the high byte
// of a 16-bit running key, and the key then advances on the plain byte, so
// both directions derive the same key stream. The enciphered file is
// exactly as long as the plain text: no header, no padding, no check value.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tw {

struct TCipherKey {
    uint16_t Multiplier;
    uint16_t Addend;
    uint16_t StartKey;
};

// The key the program deciphers its database with; set when it is built.
const TCipherKey& DatabaseKey();

// The running key after one byte whose plain value is plain: the step
// both directions take, and the loader's own while it reads the lines.
inline uint16_t NextRunningKey(uint16_t running, unsigned char plain, const TCipherKey& key) {
    const auto sum = static_cast<uint16_t>((plain + (running & 0xFF)) & 0xFF);
    return static_cast<uint16_t>(sum * key.Multiplier + key.Addend);
}

// Both return false and leave the target untouched when the lengths differ.
// Source and target are either the same buffer (transformed in place, as
// the loader deciphers) or do not overlap.
bool EncipherBuffer(const void* source, size_t sourceLength, void* target, const TCipherKey& key,
                    size_t targetLength);
bool DecipherBuffer(const void* source, size_t sourceLength, void* target, const TCipherKey& key,
                    size_t targetLength);

// Transforms a whole file into another (encipher when true). The target is
// replaced in one step, never left half-written. File failures travel up as
// Failure with the platform's texts.
bool CipherFile(const std::string& sourcePath, const std::string& targetPath, const TCipherKey& key,
                bool encipher);
bool DecipherFile(const std::string& sourcePath, const std::string& targetPath,
                  const TCipherKey& key);

// A new, empty, uniquely named file in the user's temporary folder. Throws
// Failure "GetTempFileName API failed.<system text>" when refused.
std::string CreateTempFileName();

}  // namespace tw
