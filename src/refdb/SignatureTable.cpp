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

std::string_view EntrySorter::Key(uint32_t i) const {
    const SignatureEntry& e = entries_[i];
    return std::string_view(text_ + e.offset, e.equals);
}

bool EntrySorter::Less(uint32_t a, uint32_t b) const {
    if (prefixes_[a] != prefixes_[b]) return prefixes_[a] < prefixes_[b];
    return CompareKeys(Key(a), Key(b)) < 0;
}

bool EntrySorter::Same(uint32_t a, uint32_t b) const {
    return prefixes_[a] == prefixes_[b] && CompareKeys(Key(a), Key(b)) == 0;
}

void EntrySorter::Sort(const char* text, SignatureEntry* entries, size_t n, uint64_t* prefixes) {
    static_assert(sizeof(SignatureEntry) == sizeof(uint64_t), "an entry is moved as one number");
    if (n == 0) return;
    text_ = text;
    entries_ = entries;
    prefixes_ = prefixes;
    indexBits_ = 1;
    while (indexBits_ < 32 && (uint64_t{1} << indexBits_) < n) ++indexBits_;
    items_.resize(n);
    scratch_.resize(n);
    const uint64_t indexMask = (uint64_t{1} << indexBits_) - 1;
    const auto indexOf = [indexMask](uint64_t item) { return static_cast<uint32_t>(item & indexMask); };

    SortByPrefix(items_.data(), n);

    // Sorted; with no two keys equal that is the only order there is.
    // Otherwise the scheme itself decides, run on each key's rank. Keys
    // whose packed bytes differ differ; only the others are read.
    const auto tie = [&](size_t k) {
        return (items_[k - 1] >> indexBits_) == (items_[k] >> indexBits_) &&
               Same(indexOf(items_[k - 1]), indexOf(items_[k]));
    };
    bool ties = false;
    for (size_t k = 1; k < n && !ties; ++k) ties = tie(k);
    if (ties) {
        std::vector<uint64_t> items(n);
        std::vector<uint32_t> tiesUpTo(n);
        uint64_t* sorted = scratch_.data();
        uint64_t rank = 0;
        for (size_t k = 0; k < n; ++k) {
            const uint32_t index = indexOf(items_[k]);
            const bool same = k > 0 && tie(k);
            rank += k > 0 && !same;
            tiesUpTo[k] = (k > 0 ? tiesUpTo[k - 1] : 0) + same;
            sorted[k] = rank << 32 | index;
            items[index] = sorted[k];
        }
        RankQuickSort(items.data(), sorted, tiesUpTo.data(), static_cast<ptrdiff_t>(n))
            .Sort(0, static_cast<ptrdiff_t>(n) - 1);
        for (size_t k = 0; k < n; ++k) items_[k] = static_cast<uint32_t>(items[k]);
    }

    // The prefixes, then the entries, into their sorted places.
    for (size_t k = 0; k < n; ++k) scratch_[k] = prefixes[indexOf(items_[k])];
    std::copy(scratch_.begin(), scratch_.begin() + static_cast<ptrdiff_t>(n), prefixes);
    for (size_t k = 0; k < n; ++k) std::memcpy(&items_[k], &entries[indexOf(items_[k])], sizeof(uint64_t));
    std::memcpy(entries, items_.data(), n * sizeof(uint64_t));
}

// Each key's first twelve bytes, upper-cased, become one number that
// sorts as they do: at each of the twelve places, a byte counts by its
// rank among the bytes that occur there in any key, so a place all keys
// share costs nothing and a place of decimal digits about three and a
// half bits. The places are packed from the first while they fit above
// the entry's index; the numbers are then sorted eleven bits at a time,
// least significant first, and the keys alike in every packed place
// (alike in their first twelve bytes, most often) by the keys.
void EntrySorter::SortByPrefix(uint64_t* items, size_t n) {
    const auto byteAt = [](uint64_t high, uint64_t low, unsigned place) {
        return static_cast<unsigned>(place < 8 ? (high >> (56 - 8 * place)) & 0xFF
                                               : (low >> (24 - 8 * (place - 8))) & 0xFF);
    };
    // The prefixes, bytes 8 to 11 of each key, and the bytes at each place.
    bool seen[kPrefixLength][256] = {};
    for (size_t i = 0; i < n; ++i) {
        unsigned char bytes[16] = {};
        const SignatureEntry& e = entries_[i];
        std::memcpy(bytes, text_ + e.offset, e.equals < kPrefixLength ? e.equals : kPrefixLength);
        const uint64_t high = UpperBigEndian(bytes), low = UpperBigEndian(bytes + 8) >> 32;
        prefixes_[i] = high;
        items[i] = low;
        for (unsigned place = 0; place < kPrefixLength; ++place) seen[place][byteAt(high, low, place)] = true;
    }

    // The places that fit, and what each byte at each adds to the number.
    const uint64_t room = uint64_t{1} << (64 - indexBits_);
    unsigned places = 0, counts[kPrefixLength];
    uint64_t product = 1;
    for (; places < kPrefixLength; ++places) {
        counts[places] = static_cast<unsigned>(std::count(seen[places], seen[places] + 256, true));
        if (product > room / counts[places]) break;
        product *= counts[places];
    }
    std::vector<uint64_t> add(kPrefixLength * 256, 0);
    unsigned active[kPrefixLength], activeCount = 0;
    uint64_t weight = 1;
    for (unsigned place = places; place-- > 0;) {
        if (counts[place] < 2) continue;
        active[activeCount++] = place;
        uint64_t rank = 0;
        for (unsigned b = 0; b < 256; ++b)
            if (seen[place][b]) add[place * 256 + b] = rank++ * weight;
        weight *= counts[place];
    }
    unsigned bits = 0;
    while (bits < 64 && (product - 1) >> bits) ++bits;

    constexpr unsigned kDigitBits = 11, kDigits = 1u << kDigitBits;
    const unsigned passes = (bits + kDigitBits - 1) / kDigitBits;
    const unsigned width = passes ? (bits + passes - 1) / passes : 0;
    const uint64_t digitMask = (uint64_t{1} << width) - 1;
    std::vector<size_t> counted(static_cast<size_t>(passes) * kDigits, 0);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t high = prefixes_[i], low = items[i];
        uint64_t packed = 0;
        for (unsigned a = 0; a < activeCount; ++a) packed += add[active[a] * 256 + byteAt(high, low, active[a])];
        items[i] = packed << indexBits_ | i;
        for (unsigned q = 0; q < passes; ++q) ++counted[q * kDigits + ((packed >> (q * width)) & digitMask)];
    }

    uint64_t* from = items;
    uint64_t* to = scratch_.data();
    for (unsigned q = 0; q < passes; ++q) {
        size_t* count = counted.data() + static_cast<size_t>(q) * kDigits;
        const unsigned shift = indexBits_ + q * width;
        if (count[(from[0] >> shift) & digitMask] == n) continue;  // one digit for all
        size_t at = 0;
        for (unsigned d = 0; d < kDigits; ++d) {
            const size_t c = count[d];
            count[d] = at;
            at += c;
        }
        for (size_t k = 0; k < n; ++k) to[count[(from[k] >> shift) & digitMask]++] = from[k];
        std::swap(from, to);
    }
    if (from != items) std::copy(from, from + n, items);

    const uint64_t indexMask = (uint64_t{1} << indexBits_) - 1;
    const auto less = [this, indexMask](uint64_t a, uint64_t b) {
        return Less(static_cast<uint32_t>(a & indexMask), static_cast<uint32_t>(b & indexMask));
    };
    for (size_t first = 0; first < n;) {
        size_t last = first + 1;
        while (last < n && (items[last] >> indexBits_) == (items[first] >> indexBits_)) ++last;
        if (last - first > 1) std::sort(items + first, items + last, less);
        first = last;
    }
}

}  // namespace tw
