#pragma once
// A hash of a sorted table's keys, for the lookups a scan makes by the
// hundred thousand: one probe instead of a binary search over the whole
// table for each name, most of which the table does not hold.
//
// It answers exactly as FindSignature does: keys equal when upper-cased
// (ASCII letters only, every other byte as itself), and where the table
// holds one key more than once, the one of them the binary search reaches
// first. Made by its user when first needed rather than with the table,
// so the load of a large database pays neither its time nor its memory.

#include "refdb/SignatureTable.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tw {

class TKeyHash {
public:
    // keys sorted, with their prefixes (TextColumn::Prefixes).
    explicit TKeyHash(const TextColumn& keys);

    // Whether this is the hash of these keys.
    bool Of(const TextColumn& keys) const {
        return keys.Prefixes() == keys_.Prefixes() && keys.size() == keys_.size();
    }
    // The index FindSignature gives, or -1.
    int Find(std::string_view key) const;

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    // The key's bytes upper-cased, mixed eight at a time.
    static uint64_t HashOf(std::string_view key, uint64_t prefix);

    TextColumn keys_;  // kept, so the prefixes it is known by stay its own
    std::vector<uint32_t> slots_;
    uint32_t mask_ = 0;
};

}  // namespace tw
