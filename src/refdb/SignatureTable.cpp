#include "refdb/SignatureTable.h"

#include "base/Text.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tw {

SignatureTable::SignatureTable(TableText text, EntrySlice slice, TextColumn::Part values)
    : Keys(text, slice, TextColumn::Part::Key), Values(std::move(text), std::move(slice), values) {}

SignatureTable SignatureTable::FromLists(const std::vector<std::string>& keys,
                                         const std::vector<std::string>& values) {
    if (keys.size() != values.size()) throw std::invalid_argument("keys and values differ in count");
    std::string text;
    std::vector<SignatureEntry> entries;
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t length = keys[i].size() + 1 + values[i].size();
        if (length > UINT16_MAX || text.size() + length > UINT32_MAX)
            throw std::length_error("signature table text too long");
        entries.push_back({static_cast<uint32_t>(text.size()), static_cast<uint16_t>(length),
                           static_cast<uint16_t>(keys[i].size())});
        text.append(keys[i]).append("=").append(values[i]);
    }
    std::unique_ptr<char[]> bytes(new char[text.size() + 1]);
    std::memcpy(bytes.get(), text.data(), text.size());
    const size_t n = entries.size();
    return SignatureTable(TableText(std::move(bytes)),
                          {std::make_shared<const std::vector<SignatureEntry>>(std::move(entries)), nullptr, 0, n});
}

void SignatureTable::Sort() {
    const size_t n = Count();
    if (n < 2) return;
    const EntrySlice& slice = Keys.slice_;
    std::vector<SignatureEntry> entries(slice.entries->begin() + static_cast<ptrdiff_t>(slice.first),
                                        slice.entries->begin() + static_cast<ptrdiff_t>(slice.first + n));
    std::vector<uint64_t> prefixes(n);
    EntrySorter().Sort(Keys.text_.get(), entries.data(), n, prefixes.data());
    *this = SignatureTable(Keys.text_,
                           {std::make_shared<const std::vector<SignatureEntry>>(std::move(entries)),
                            std::make_shared<const std::vector<uint64_t>>(std::move(prefixes)), 0, n},
                           Values.part_);
}

void SortTable(SignatureTable& table) { table.Sort(); }

namespace {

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

constexpr size_t kPrefixLength = 12;

// The partition scheme itself, on ranks: each item is a key's rank (equal
// keys, equal ranks; a smaller key, a smaller rank) in its high half and
// the entry in its low half, so every comparison and every exchange is the
// one the scheme makes on the keys. An item is below the pivot's rank when
// it is below rank << 32, above it from (rank + 1) << 32 on.
//
// A range the scheme works on always holds the keys of the sorted places
// it covers. Where no key of those places equals another key anywhere,
// each place can only take the one entry of its key: the range is copied
// from the sorted order instead of being worked out, and only ranges with
// ties are partitioned further.
class RankQuickSort {
public:
    // sorted: the items in sorted order (any order among ties);
    // tiesUpTo[k]: how many places p in 1..k hold a key equal to p - 1's.
    RankQuickSort(uint64_t* items, const uint64_t* sorted, const uint32_t* tiesUpTo, ptrdiff_t count)
        : items_(items), sorted_(sorted), tiesUpTo_(tiesUpTo), last_(count - 1) {}

    // The smaller range is sorted first by recursion and the larger one by
    // the loop; the two never overlap, so the order is that of the plain
    // scheme and the stack stays shallow.
    void Sort(ptrdiff_t lo, ptrdiff_t hi) {
        while (lo < hi) {
            // Ties between places lo - 1 and hi + 1, the range's edges included.
            const uint32_t before = lo > 0 ? tiesUpTo_[lo - 1] : 0;
            if (tiesUpTo_[hi < last_ ? hi + 1 : last_] == before) {
                std::copy(sorted_ + lo, sorted_ + hi + 1, items_ + lo);
                return;
            }
            ptrdiff_t i = lo, j = hi;
            const uint64_t rank = items_[(lo + hi) / 2] >> 32;
            const uint64_t below = rank << 32, above = (rank + 1) << 32;
            do {
                while (items_[i] < below) ++i;
                while (items_[j] >= above) --j;
                if (i <= j) {
                    std::swap(items_[i], items_[j]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j - lo < hi - i) {
                if (j > lo) Sort(lo, j);
                lo = i;
            } else {
                if (i < hi) Sort(i, hi);
                hi = j;
            }
        }
    }

private:
    uint64_t* items_;
    const uint64_t* sorted_;
    const uint32_t* tiesUpTo_;
    ptrdiff_t last_;
};

}  // namespace

uint64_t KeyPrefix(std::string_view key) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.data(), key.size() < 8 ? key.size() : 8);
    return UpperBigEndian(bytes);
}

std::string_view EntrySorter::Key(const Record& r) const {
    const SignatureEntry& e = entries_[r.index];
    return std::string_view(text_ + e.offset, e.equals);
}

bool EntrySorter::Less(const Record& a, const Record& b) const {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return CompareKeys(Key(a), Key(b)) < 0;
}

bool EntrySorter::Same(const Record& a, const Record& b) const {
    return a.high == b.high && a.low == b.low && CompareKeys(Key(a), Key(b)) == 0;
}

void EntrySorter::Sort(const char* text, SignatureEntry* entries, size_t n, uint64_t* prefixes) {
    if (n == 0) return;
    text_ = text;
    entries_ = entries;
    records_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        unsigned char bytes[16] = {};
        const SignatureEntry& e = entries[i];
        std::memcpy(bytes, text + e.offset, e.equals < kPrefixLength ? e.equals : kPrefixLength);
        records_[i] = {UpperBigEndian(bytes), static_cast<uint32_t>(UpperBigEndian(bytes + 8) >> 32),
                       static_cast<uint32_t>(i)};
    }
    SortRecords(0, n, 0);

    // Sorted; with no two keys equal that is the only order there is.
    // Otherwise the scheme itself decides, run on each key's rank.
    bool ties = false;
    for (size_t k = 1; k < n && !ties; ++k) ties = Same(records_[k - 1], records_[k]);
    if (ties) {
        std::vector<uint64_t> items(n), sorted(n);
        std::vector<uint32_t> tiesUpTo(n);
        uint64_t rank = 0;
        for (size_t k = 0; k < n; ++k) {
            const bool tie = k > 0 && Same(records_[k - 1], records_[k]);
            rank += k > 0 && !tie;
            tiesUpTo[k] = (k > 0 ? tiesUpTo[k - 1] : 0) + tie;
            sorted[k] = rank << 32 | records_[k].index;
            items[records_[k].index] = sorted[k];
        }
        RankQuickSort(items.data(), sorted.data(), tiesUpTo.data(), static_cast<ptrdiff_t>(n))
            .Sort(0, static_cast<ptrdiff_t>(n) - 1);
        // Place k holds a key equal to the one the fast sort put there, so
        // its prefix stands.
        for (size_t k = 0; k < n; ++k) records_[k].index = static_cast<uint32_t>(items[k]);
    }

    sorted_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        sorted_[k] = entries[records_[k].index];
        prefixes[k] = records_[k].high;
    }
    std::copy(sorted_.begin(), sorted_.begin() + static_cast<ptrdiff_t>(n), entries);
}

// Most significant byte first, in place: a range is split by one byte of
// the prefix into 256 buckets (each record swapped straight into its
// bucket), each bucket split further by the next byte, until it is small
// enough for a comparison sort. A byte every key of the range shares
// costs one counting pass.
void EntrySorter::SortRecords(size_t first, size_t last, size_t d) {
    const auto byteOf = [](const Record& r, size_t d) {
        return static_cast<unsigned>(d < 8 ? (r.high >> (8 * (7 - d))) & 0xFF : (r.low >> (8 * (11 - d))) & 0xFF);
    };
    while (last - first > 32 && d < kPrefixLength) {
        size_t count[256] = {};
        for (size_t k = first; k < last; ++k) ++count[byteOf(records_[k], d)];
        if (std::find(count, count + 256, last - first) != count + 256) {
            ++d;
            continue;
        }
        size_t start[256], next[256];
        size_t at = first;
        for (int v = 0; v < 256; ++v) {
            start[v] = next[v] = at;
            at += count[v];
        }
        for (int v = 0; v < 256; ++v) {
            const size_t end = start[v] + count[v];
            while (next[v] < end) {
                Record r = records_[next[v]];
                unsigned b = byteOf(r, d);
                while (b != static_cast<unsigned>(v)) {
                    std::swap(r, records_[next[b]++]);
                    b = byteOf(r, d);
                }
                records_[next[v]++] = r;
            }
        }
        for (int v = 0; v < 256; ++v)
            if (count[v] > 1) SortRecords(start[v], start[v] + count[v], d + 1);
        return;
    }
    std::sort(records_.begin() + static_cast<ptrdiff_t>(first), records_.begin() + static_cast<ptrdiff_t>(last),
              [this](const Record& a, const Record& b) { return Less(a, b); });
}

}  // namespace tw
