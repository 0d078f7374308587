#pragma once
// The cookie phase's search: which cookie signature is the first, in table
// order, whose text occurs in a file. FindCookieSignature answers that by
// reading the file once per signature; this reads it once for all of them.
// The texts are compiled into one automaton (Aho-Corasick) that walks the
// file's bytes and notes, at every position, the smallest index of a text
// ending there, so the answer is the same and the cost no longer grows with
// the number of signatures.

#include "base/MessagePump.h"
#include "refdb/SignatureTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class TCookieMatcher {
public:
    TCookieMatcher() = default;
    // The shallowest nodes have a full row of moves, one per byte class,
    // within this many entries (a megabyte): the walk spends most of its
    // bytes near the root, and a row saves the search and the failure
    // links there.
    static constexpr size_t kDenseEntries = size_t{1} << 18;

    // texts in table order; an empty text is never found, as with
    // FindTextInFile. denseEntries bounds the rows (the root has one
    // always); the tests vary it.
    explicit TCookieMatcher(const std::vector<std::string>& texts, size_t denseEntries = kDenseEntries);
    // The cookie table's keys, as the database holds them.
    explicit TCookieMatcher(const TextColumn& texts, size_t denseEntries = kDenseEntries);

    // The index of the first text in table order that occurs in the file,
    // or -1. Reads 1024-byte blocks and lets the window process messages
    // after each one. An unreadable file throws Failure, like the plain
    // search; with no texts at all the file is not opened.
    int FindInFile(const std::string& path, const MessagePump& pump = {}) const;

    // The same over bytes in memory, for the tests.
    int FindInText(const std::string& bytes) const;

private:
    static constexpr int32_t kNone = INT32_MAX;

    int32_t Child(int32_t node, unsigned char c) const;
    // The move from node on byte c, falling back along the failure links.
    int32_t Next(int32_t node, unsigned char c) const;
    // Walks bytes on from node, lowering found to the smallest text index
    // that ends on the way.
    void Feed(const char* bytes, size_t count, int32_t& node, int32_t& found) const;

    size_t textCount_ = 0;
    int32_t smallest_ = kNone;  // the smallest index any text can give
    // Nodes are numbered breadth first, so a node's children are the nodes
    // childStart_[n] .. childStart_[n + 1] - 1, in byte order.
    std::vector<unsigned char> byte_;  // the byte leading into each node
    std::vector<int32_t> childStart_;
    std::vector<int32_t> fail_;
    std::vector<int32_t> best_;  // smallest text index ending here or at a suffix; kNone
    // Bytes that occur in some text have a class of their own; all other
    // bytes share class 0, which always leads back to the root.
    uint16_t class_[256] = {};
    size_t classes_ = 1;
    int32_t dense_ = 0;            // nodes 0 .. dense_ - 1 have a row
    std::vector<int32_t> rows_;    // dense_ rows of classes_ moves
};

}  // namespace tw
