#pragma once
// A signature table: two parallel columns, Keys and Values, whose texts are
// pieces of one kept buffer (the deciphered database) rather than a string
// each. An entry is eight bytes naming a line of that buffer, and the
// tables of a database are slices of one array of entries: a million-entry
// database costs little more than its own size, which the 32-bit program
// can hold, and the load touches a few arrays instead of a string per line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// One text of a table. A view into the table's buffer that turns into a
// std::string wherever a copy is wanted (a list view's cell, a report row).
class SignatureText : public std::string_view {
public:
    using std::string_view::string_view;
    SignatureText(std::string_view text) : std::string_view(text) {}
    operator std::string() const { return std::string(data(), size()); }
};

// A description with something appended, as the report and the views show it.
inline std::string operator+(SignatureText text, const char* tail) { return std::string(text) + tail; }

// One entry of a table: a line "key=value" of the table's text, by where
// it lies, how long it is and where the '=' that ends its key stands.
struct SignatureEntry {
    uint32_t offset;
    uint16_t length;
    uint16_t equals;
};

// What a table's texts lie in: the deciphered database kept whole, the
// array of entries, and for sorted keys the prefix of each key (KeyPrefix).
using TableText = std::shared_ptr<const char[]>;
using EntryArray = std::shared_ptr<const std::vector<SignatureEntry>>;
using PrefixArray = std::shared_ptr<const std::vector<uint64_t>>;

// entries[first, first + count) of an array, the way a table sees them.
struct EntrySlice {
    EntryArray entries;
    PrefixArray prefixes;  // parallel to entries, or null
    size_t first = 0, count = 0;
};

// The first eight bytes of a key, upper-cased, as a big-endian number
// (zeros after a shorter key). Two keys whose prefixes differ compare as
// their prefixes do; equal prefixes leave the comparison to the keys.
uint64_t KeyPrefix(std::string_view key);

// The keys, the values or the whole lines of a table's entries, in table
// order. Keys and Values of a table share one slice of entries.
class TextColumn {
public:
    enum class Part : uint8_t { Key, Value, WholeLine };

    TextColumn() = default;
    TextColumn(TableText text, EntrySlice slice, Part part)
        : text_(std::move(text)), slice_(std::move(slice)), part_(part) {}

    SignatureText operator[](size_t i) const {
        const SignatureEntry& e = (*slice_.entries)[slice_.first + i];
        const char* line = text_.get() + e.offset;
        switch (part_) {
            case Part::Key: return SignatureText(line, e.equals);
            case Part::WholeLine: return SignatureText(line, e.length);
            case Part::Value: break;
        }
        return SignatureText(line + e.equals + 1, static_cast<size_t>(e.length - e.equals - 1));
    }
    SignatureText front() const { return (*this)[0]; }
    SignatureText back() const { return (*this)[size() - 1]; }
    size_t size() const { return slice_.count; }
    bool empty() const { return size() == 0; }

    // For sorted keys: KeyPrefix of each key, or null. A search compares
    // these first and reads a key itself only where they are equal.
    const uint64_t* Prefixes() const {
        return slice_.prefixes ? slice_.prefixes->data() + slice_.first : nullptr;
    }

    class const_iterator {
    public:
        const_iterator(const TextColumn* column, size_t i) : column_(column), i_(i) {}
        SignatureText operator*() const { return (*column_)[i_]; }
        const_iterator& operator++() { ++i_; return *this; }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const TextColumn* column_;
        size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    friend class SignatureTable;
    TableText text_;
    EntrySlice slice_;
    Part part_ = Part::Key;
};

class SignatureTable {
public:
    TextColumn Keys;
    TextColumn Values;

    // A table over a slice of entries of a text: Values are the text after
    // each line's '=', or the whole lines.
    SignatureTable() = default;
    SignatureTable(TableText text, EntrySlice slice, TextColumn::Part values = TextColumn::Part::Value);

    size_t Count() const { return Keys.size(); }
    void Clear() { Keys = {}; Values = {}; }

    // A table of its own texts, entry i being keys[i], values[i]; for
    // tables made by hand (tests, tools). The lists must be equally long and
    // no text longer than 65,535 bytes.
    static SignatureTable FromLists(const std::vector<std::string>& keys,
                                    const std::vector<std::string>& values);

    // Sorts by key as the program's quicksort does (see SortTable).
    void Sort();
};

// The quicksort of the tables, keys and values moving together: keys
// compare upper-cased, byte by byte as unsigned values, a prefix first.
// Its order for equal keys is part of what the lookups return, so where a
// table holds equal keys the result is that of the exact partition scheme;
// a table without them has only one sorted order, which a faster sort finds.
void SortTable(SignatureTable& table);

// The same sort on entries that are still being built (the loader's),
// writing each sorted key's prefix. One sorter sorts one table after
// another in the same scratch memory: fresh memory is what a large sort
// pays for most, so it is taken once, for the largest.
class EntrySorter {
public:
    void Sort(const char* text, SignatureEntry* entries, size_t count, uint64_t* prefixes);

private:
    // Orders entries by their keys' first twelve bytes, packed into the
    // high bits of one number per entry beside its place before sorting;
    // keys alike in what was packed are then ordered by the keys.
    void SortByPrefix(uint64_t* items, size_t count);
    bool Less(uint32_t a, uint32_t b) const;
    bool Same(uint32_t a, uint32_t b) const;
    std::string_view Key(uint32_t i) const;

    const char* text_ = nullptr;
    const SignatureEntry* entries_ = nullptr;
    uint64_t* prefixes_ = nullptr;  // of entries_, in their order before sorting
    unsigned indexBits_ = 0;
    std::vector<uint64_t> items_, scratch_;
};

}  // namespace tw
