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

// A piece of a column's buffer.
struct TextSpan {
    uint32_t offset;
    uint32_t length;
};

// The texts of one column, in table order.
class TextColumn {
public:
    TextColumn() = default;
    TextColumn(std::shared_ptr<const std::string> text, std::vector<TextSpan> spans)
        : text_(std::move(text)), spans_(std::move(spans)) {}

    SignatureText operator[](size_t i) const {
        const TextSpan s = spans_[i];
        return SignatureText(text_->data() + s.offset, s.length);
    }
    SignatureText front() const { return (*this)[0]; }
    SignatureText back() const { return (*this)[size() - 1]; }
    size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }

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
    friend class TableSorter;
    std::shared_ptr<const std::string> text_;
    std::vector<TextSpan> spans_;
};

class SignatureTable {
public:
    TextColumn Keys;
    TextColumn Values;

    size_t Count() const { return Keys.size(); }
    void Clear() { Keys = {}; Values = {}; }

    // A table of its own texts, entry i being keys[i], values[i]; for
    // tables made by hand (tests, tools). The lists must be equally long.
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
