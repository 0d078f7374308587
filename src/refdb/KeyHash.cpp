/*
 * Builds an open-addressing table of key indexes over a sorted column and answers lookups from it.
 * Slots hold only indexes, so each candidate is confirmed against the column's own prefix and key.
 * Construction and Find must use the same hash and the same step to the next slot, or stored keys
 * would be missed.
 */
#include "refdb/KeyHash.h"

#include "base/Text.h"
#include "refdb/Lookup.h"

namespace tw {

uint64_t TKeyHash::HashOf(std::string_view key, uint64_t prefix) {
    uint64_t h = (prefix ^ key.size()) * 0x9E3779B97F4A7C15ULL;
    // The prefix covers the first eight bytes; a 20-byte key adds the pieces at 8 and 16.
    for (size_t at = 8; at < key.size(); at += 8) h = (h ^ (h >> 29) ^ KeyPrefix(key.substr(at))) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 32);
}

TKeyHash::TKeyHash(const TextColumn& keys) : keys_(keys) {
    const size_t n = keys.size();
    size_t capacity = 8;
    while (capacity < n + n / 2) capacity <<= 1;  // at most two thirds full
    // 100 keys need 150 slots and get 256. The slots left empty are what ends an unsuccessful
    // probe.
    slots_.assign(capacity, kEmpty);
    mask_ = static_cast<uint32_t>(capacity - 1);
    const uint64_t* prefixes = keys.Prefixes();
    for (size_t i = 0; i < n; ++i) {
        // Equal keys lie side by side in the sorted table; the group stands
        // here once, by the index the binary search gives for it.
        uint32_t index = static_cast<uint32_t>(i);
        const bool sameAsLast = i > 0 && prefixes[i] == prefixes[i - 1] && CompareKeys(keys[i], keys[i - 1]) == 0;
        if (sameAsLast) continue;
        const bool sameAsNext = i + 1 < n && prefixes[i] == prefixes[i + 1] && CompareKeys(keys[i], keys[i + 1]) == 0;
        // For a table of just three equal keys this gives 1, the middle one, not 0.
        if (sameAsNext) index = static_cast<uint32_t>(FindSignature(keys[i], keys));
        uint32_t slot = static_cast<uint32_t>(HashOf(keys[i], prefixes[i])) & mask_;
        while (slots_[slot] != kEmpty) slot = (slot + 1) & mask_;
        slots_[slot] = index;
    }
}

int TKeyHash::Find(std::string_view key) const {
    const uint64_t prefix = KeyPrefix(key);
    const uint64_t* prefixes = keys_.Prefixes();
    for (uint32_t slot = static_cast<uint32_t>(HashOf(key, prefix)) & mask_;; slot = (slot + 1) & mask_) {
        const uint32_t index = slots_[slot];
        if (index == kEmpty) return -1;
        if (prefixes[index] == prefix && CompareKeys(key, keys_[index]) == 0) return static_cast<int>(index);
    }
}

}  // namespace tw
