#include "refdb/SignatureTable.h"

#include "base/Text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tw {

SignatureTable::SignatureTable(std::shared_ptr<const std::string> text, std::vector<SignatureEntry> entries,
                               TextColumn::Part values) {
    auto shared = std::make_shared<const std::vector<SignatureEntry>>(std::move(entries));
    Keys = TextColumn(text, shared, TextColumn::Part::Key);
    Values = TextColumn(std::move(text), std::move(shared), values);
}

SignatureTable SignatureTable::FromLists(const std::vector<std::string>& keys,
                                         const std::vector<std::string>& values) {
    if (keys.size() != values.size()) throw std::invalid_argument("keys and values differ in count");
    auto text = std::make_shared<std::string>();
    std::vector<SignatureEntry> entries;
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t length = keys[i].size() + 1 + values[i].size();
        if (length > UINT16_MAX || text->size() + length > UINT32_MAX)
            throw std::length_error("signature table text too long");
        entries.push_back({static_cast<uint32_t>(text->size()), static_cast<uint16_t>(length),
                           static_cast<uint16_t>(keys[i].size())});
        text->append(keys[i]).append("=").append(values[i]);
    }
    return SignatureTable(std::move(text), std::move(entries));
}

namespace {

// The first twelve bytes of a key, upper-cased, as big-endian numbers: two
// keys whose numbers differ compare as their numbers do. Equal numbers say
// nothing about the rest (or about a zero byte against a shorter key),
// which the keys themselves then decide.
struct Record {
    uint64_t high;   // bytes 0 to 7
    uint32_t low;    // bytes 8 to 11
    uint32_t index;  // the entry's position before sorting

    unsigned Byte(size_t d) const {
        return static_cast<unsigned>(d < 8 ? (high >> (8 * (7 - d))) & 0xFF : (low >> (8 * (11 - d))) & 0xFF);
    }
    bool SamePrefix(const Record& o) const { return high == o.high && low == o.low; }
};
constexpr size_t kPrefixLength = 12;

// Eight bytes as a big-endian number, their ASCII letters upper-cased all
// at once: a byte is a small letter when adding 0x1F to its low seven bits
// reaches 0x80 and adding 0x05 does not, and its own top bit is clear.
uint64_t UpperBigEndian(const unsigned char* bytes) {
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x = (x << 8) | bytes[i];
    const uint64_t low7 = x & 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t small = (low7 + 0x1F1F1F1F1F1F1F1FULL) & ~(low7 + 0x0505050505050505ULL) & ~x &
                           0x8080808080808080ULL;
    return x ^ (small >> 2);
}

Record RecordOf(std::string_view key, uint32_t index) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, key.data(), key.size() < kPrefixLength ? key.size() : kPrefixLength);
    return {UpperBigEndian(bytes), static_cast<uint32_t>(UpperBigEndian(bytes + 8) >> 32), index};
}

// The partition scheme itself, on ranks: rank[i] stands for the key at i
// (equal keys, equal ranks; a smaller key, a smaller rank), so every
// comparison and every exchange is the one the scheme makes on the keys.
// The smaller range is sorted first by recursion and the larger one by the
// loop; the two never overlap, so the order is that of the plain scheme
// and the stack stays shallow.
void QuickSortRanks(uint32_t* rank, uint32_t* order, ptrdiff_t lo, ptrdiff_t hi) {
    while (lo < hi) {
        ptrdiff_t i = lo, j = hi;
        const uint32_t pivot = rank[(lo + hi) / 2];
        do {
            while (rank[i] < pivot) ++i;
            while (rank[j] > pivot) --j;
            if (i <= j) {
                std::swap(rank[i], rank[j]);
                std::swap(order[i], order[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (j > lo) QuickSortRanks(rank, order, lo, j);
            lo = i;
        } else {
            if (i < hi) QuickSortRanks(rank, order, i, hi);
            hi = j;
        }
    }
}

}  // namespace

uint64_t KeyPrefix(std::string_view key) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.data(), key.size() < 8 ? key.size() : 8);
    return UpperBigEndian(bytes);
}

// Sorts tables one after another in the same scratch arrays: fresh memory
// is what a large sort pays for most, so it is taken once, for the largest.
class TableSorter {
public:
    void Sort(SignatureTable& table) {
        const size_t n = table.Count();
        if (n < 2) return;
        keys_ = &table.Keys;
        records_.resize(n);
        other_.resize(n);
        for (size_t i = 0; i < n; ++i) records_[i] = RecordOf(table.Keys[i], static_cast<uint32_t>(i));
        SortRecords(0, n, 0);

        // Sorted; with no two keys equal that is the only order there is.
        // Otherwise the scheme itself decides, run on each key's rank.
        bool ties = false;
        for (size_t k = 1; k < n && !ties; ++k) ties = Same(records_[k - 1], records_[k]);
        order_.resize(n);
        if (!ties) {
            for (size_t k = 0; k < n; ++k) order_[k] = records_[k].index;
        } else {
            rank_.resize(n);
            uint32_t r = 0;
            for (size_t k = 0; k < n; ++k) {
                if (k > 0 && !Same(records_[k - 1], records_[k])) ++r;
                rank_[records_[k].index] = r;
            }
            for (size_t i = 0; i < n; ++i) order_[i] = static_cast<uint32_t>(i);
            QuickSortRanks(rank_.data(), order_.data(), 0, static_cast<ptrdiff_t>(n) - 1);
        }
        // The sorted entries replace the old array in both columns.
        const std::vector<SignatureEntry>& entries = *table.Keys.entries_;
        std::vector<SignatureEntry> sorted(n);
        std::vector<uint64_t> prefixes(n);
        for (size_t k = 0; k < n; ++k) {
            sorted[k] = entries[order_[k]];
            prefixes[k] = records_[k].high;  // of an equal key where the scheme moved ties
        }
        auto shared = std::make_shared<const std::vector<SignatureEntry>>(std::move(sorted));
        table.Keys.entries_ = shared;
        table.Keys.prefixes_ = std::make_shared<const std::vector<uint64_t>>(std::move(prefixes));
        table.Values.entries_ = std::move(shared);
    }

private:
    bool Less(const Record& a, const Record& b) const {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return CompareKeys((*keys_)[a.index], (*keys_)[b.index]) < 0;
    }
    bool Same(const Record& a, const Record& b) const {
        return a.SamePrefix(b) && CompareKeys((*keys_)[a.index], (*keys_)[b.index]) == 0;
    }

    // Most significant byte first: a range is split by one byte of the
    // prefix into 256 buckets, each split further by the next byte, until
    // it is small enough for a comparison sort. A byte every key of the
    // range shares costs one counting pass.
    void SortRecords(size_t first, size_t last, size_t d) {
        while (last - first > 32 && d < kPrefixLength) {
            size_t count[256] = {};
            for (size_t k = first; k < last; ++k) ++count[records_[k].Byte(d)];
            if (std::find(count, count + 256, last - first) != count + 256) {
                ++d;
                continue;
            }
            size_t next[256];
            size_t at = first;
            for (int v = 0; v < 256; ++v) next[v] = std::exchange(at, at + count[v]);
            for (size_t k = first; k < last; ++k) other_[next[records_[k].Byte(d)]++] = records_[k];
            std::copy(other_.begin() + static_cast<ptrdiff_t>(first), other_.begin() + static_cast<ptrdiff_t>(last),
                      records_.begin() + static_cast<ptrdiff_t>(first));
            for (int v = 0; v < 256; ++v)
                if (count[v] > 1) SortRecords(next[v] - count[v], next[v], d + 1);
            return;
        }
        std::sort(records_.begin() + static_cast<ptrdiff_t>(first), records_.begin() + static_cast<ptrdiff_t>(last),
                  [this](const Record& a, const Record& b) { return Less(a, b); });
    }

    const TextColumn* keys_ = nullptr;
    std::vector<Record> records_, other_;
    std::vector<uint32_t> order_, rank_;
};

void SignatureTable::Sort() { TableSorter().Sort(*this); }

void SortTable(SignatureTable& table) { table.Sort(); }

void SortTables(std::initializer_list<SignatureTable*> tables) {
    TableSorter sorter;
    for (SignatureTable* t : tables) sorter.Sort(*t);
}

}  // namespace tw
