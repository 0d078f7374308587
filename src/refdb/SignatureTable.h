#pragma once
// A signature table: two parallel columns, Keys and Values, whose texts are
// pieces of one kept buffer (the deciphered database) rather than a string
// each. A million-entry database then costs its own size and eight bytes a
// text, which the 32-bit program can hold, and the load allocates a few
// arrays instead of a string per line.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class TableSorter;

// One text of a table. A view into the table's buffer that turns into a
// std::string wherever a copy is wanted (a list view's cell, a report row).
class SignatureText : public std::string_view {
public:
    using std::string_view::string_view;
    SignatureText(std::string_view text) : std::string_view(text) {}
    operator std::string() const { return std::string(data(), size()); }
};

// One entry of a table: a line "key=value" of the table's text, by where
// it lies, how long it is and where the '=' that ends its key stands.
struct SignatureEntry {
    uint32_t offset;
    uint16_t length;
    uint16_t equals;
};

// The keys, the values or the whole lines of a table's entries, in table
// order. Keys and Values of a table share one array of entries.
class TextColumn {
public:
    enum class Part : uint8_t { Key, Value, WholeLine };

    TextColumn() = default;
    TextColumn(std::shared_ptr<const std::string> text, std::shared_ptr<const std::vector<SignatureEntry>> entries,
               Part part)
        : text_(std::move(text)), entries_(std::move(entries)), part_(part) {}

    SignatureText operator[](size_t i) const {
        const SignatureEntry& e = (*entries_)[i];
        const char* line = text_->data() + e.offset;
        switch (part_) {
            case Part::Key: return SignatureText(line, e.equals);
            case Part::WholeLine: return SignatureText(line, e.length);
            case Part::Value: break;
        }
        return SignatureText(line + e.equals + 1, static_cast<size_t>(e.length - e.equals - 1));
    }
    SignatureText front() const { return (*this)[0]; }
    SignatureText back() const { return (*this)[size() - 1]; }
    size_t size() const { return entries_ ? entries_->size() : 0; }
    bool empty() const { return size() == 0; }

    // For sorted keys: KeyPrefix of each key, or null. A search compares
    // these first and reads a key itself only where they are equal.
    const uint64_t* Prefixes() const { return prefixes_ ? prefixes_->data() : nullptr; }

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
    friend class TableSorter;
    std::shared_ptr<const std::string> text_;
    std::shared_ptr<const std::vector<SignatureEntry>> entries_;
    std::shared_ptr<const std::vector<uint64_t>> prefixes_;
    Part part_ = Part::Key;
};

// The first eight bytes of a key, upper-cased, as a big-endian number
// (zeros after a shorter key). Two keys whose prefixes differ compare as
// their prefixes do; equal prefixes leave the comparison to the keys.
uint64_t KeyPrefix(std::string_view key);

class SignatureTable {
public:
    TextColumn Keys;
    TextColumn Values;

    // A table over entries of a text: Values are the text after each
    // line's '=', or the whole lines.
    SignatureTable() = default;
    SignatureTable(std::shared_ptr<const std::string> text, std::vector<SignatureEntry> entries,
                   TextColumn::Part values = TextColumn::Part::Value);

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
// The same for several tables in turn, sharing the sort's scratch memory.
void SortTables(std::initializer_list<SignatureTable*> tables);

}  // namespace tw
