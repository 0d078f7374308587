/*
 * Applies the XOR stream cipher to buffers and whole files. Both directions share one template
 * loop and differ only in which byte, input or output, advances the running key. The file
 * functions load the source into memory, run the matching buffer function into a second string of
 * equal size and then replace the target.
 */
#include "refdb/Crypt.h"

#include "base/FileIo.h"

#include <string>

namespace tw {

namespace {

template <bool Encipher>
bool Transform(const void* source, size_t sourceLength, void* target, TCipherKey key,
               size_t targetLength) {
    // Tested before the first write, so a refused call changes nothing in the target.
    if (sourceLength != targetLength) return false;
    const auto* in = static_cast<const unsigned char*>(source);
    auto* out = static_cast<unsigned char*>(target);
    uint16_t k = key.StartKey;
    for (size_t i = 0; i < sourceLength; ++i) {
        const unsigned char byte = in[i];  // read before the write: in place is allowed
        const unsigned char c = byte ^ static_cast<unsigned char>(k >> 8);
        out[i] = c;
        // The key must advance on the plain byte, which is the input when enciphering and the
        // output when deciphering. With k = 0x1234 and plain 0x41, the output is 0x41 ^ 0x12 =
        // 0x53, and the next key is built from 0x41 + 0x34 = 0x75.
        k = NextRunningKey(k, Encipher ? byte : c, key);
    }
    return true;
}

}  // namespace

bool EncipherBuffer(const void* source, size_t sourceLength, void* target, const TCipherKey& key,
                    size_t targetLength) {
    return Transform<true>(source, sourceLength, target, key, targetLength);
}

bool DecipherBuffer(const void* source, size_t sourceLength, void* target, const TCipherKey& key,
                    size_t targetLength) {
    return Transform<false>(source, sourceLength, target, key, targetLength);
}

bool CipherFile(const std::string& sourcePath, const std::string& targetPath, const TCipherKey& key,
                bool encipher) {
    const std::string source = ReadFileBytes(sourcePath);
    std::string target(source.size(), '\0');
    const bool ok = encipher
        ? EncipherBuffer(source.data(), source.size(), target.data(), key, target.size())
        : DecipherBuffer(source.data(), source.size(), target.data(), key, target.size());
    // Through a new file that replaces the target in one step: a full disk
    // must not leave a target that was a good database cut in half.
    ReplaceFileBytes(targetPath, target);
    return ok;
}

bool DecipherFile(const std::string& sourcePath, const std::string& targetPath,
                  const TCipherKey& key) {
    return CipherFile(sourcePath, targetPath, key, false);
}

const TCipherKey& DatabaseKey() {
    static const TCipherKey key{TARNWICK_KEY_MULTIPLIER, TARNWICK_KEY_ADDEND, TARNWICK_KEY_START};
    return key;
}

}  // namespace tw
