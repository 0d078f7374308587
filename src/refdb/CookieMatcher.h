#pragma once
// The cookie phase's search: which cookie signature is the first, in table
// order, whose text occurs in a file. FindCookieSignature answers that by
// reading the file once per signature; this reads it once for all of them.
// The texts are compiled into one automaton (Aho-Corasick) that walks the
// file's bytes and notes, at every position, the smallest index of a text
// ending there, so the answer is the same and the cost no longer grows with
// the number of signatures.

#include "base/MessagePump.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class TCookieMatcher {
public:
    TCookieMatcher() = default;
    // texts in table order; an empty text is never found, as with
    // FindTextInFile.
    explicit TCookieMatcher(const std::vector<std::string>& texts);

    // The index of the first text in table order that occurs in the file,
    // or -1. Reads 1024-byte blocks and lets the window process messages
    // after each one. An unreadable file throws Failure, like the plain
    // search; with no texts at all the file is not opened.
    int FindInFile(const std::string& path, const MessagePump& pump = {}) const;

    // The same over bytes in memory, for the tests.
    int FindInText(const std::string& bytes) const;

    size_t TextCount() const { return textCount_; }

private:
    static constexpr int32_t kNone = INT32_MAX;
    int32_t Child(int32_t node, unsigned char c) const;
    // The move from node on byte c, falling back along the failure links.
    int32_t Next(int32_t node, unsigned char c) const;
    // Walks bytes on from node, lowering found to the smallest text index
    // that ends on the way.
    void Feed(const char* bytes, size_t count, int32_t& node, int32_t& found) const;

    size_t textCount_ = 0;
    int32_t smallest_ = kNone;       // the smallest index any text can give
    int32_t rootNext_[256] = {};      // the root's moves, dense; 0 is the root
    std::vector<uint32_t> edgeStart_;  // node's edges: edgeStart_[n] .. edgeStart_[n + 1]
    std::vector<unsigned char> edgeByte_;  // sorted per node
    std::vector<int32_t> edgeNode_;
    std::vector<int32_t> fail_;
    std::vector<int32_t> best_;  // smallest text index ending here or at a suffix; kNone
};

}  // namespace tw
