#include "refdb/CookieMatcher.h"

#include "base/FileIo.h"

#include <algorithm>

namespace tw {

namespace {

std::vector<std::string> Texts(const TextColumn& column) {
    std::vector<std::string> texts;
    texts.reserve(column.size());
    for (size_t i = 0; i < column.size(); ++i) texts.emplace_back(column[i]);
    return texts;
}

}  // namespace

TCookieMatcher::TCookieMatcher(const TextColumn& texts, size_t denseEntries)
    : TCookieMatcher(Texts(texts), denseEntries) {}

TCookieMatcher::TCookieMatcher(const std::vector<std::string>& texts, size_t denseEntries)
    : textCount_(texts.size()) {
    // The texts in byte order (a prefix first, equal texts in table order),
    // so the trie grows depth first: a text shares the path of the one
    // before it up to their common prefix, and each node's children are
    // made in byte order.
    std::vector<int32_t> order;
    size_t bytes = 0;
    for (size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty()) {
            order.push_back(static_cast<int32_t>(i));
            bytes += texts[i].size();
        }
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return texts[static_cast<size_t>(a)] < texts[static_cast<size_t>(b)];
    });
    std::vector<int32_t> parent(1, -1), own(1, kNone);
    std::vector<unsigned char> byteOf(1, 0);
    parent.reserve(bytes + 1);
    own.reserve(bytes + 1);
    byteOf.reserve(bytes + 1);
    std::vector<int32_t> path(1, 0);  // the nodes of the text before
    const std::string* previous = nullptr;
    for (const int32_t index : order) {
        const std::string& text = texts[static_cast<size_t>(index)];
        size_t common = 0;
        if (previous)
            while (common < text.size() && common < previous->size() && text[common] == (*previous)[common]) ++common;
        path.resize(common + 1);
        for (size_t k = common; k < text.size(); ++k) {
            parent.push_back(path.back());
            byteOf.push_back(static_cast<unsigned char>(text[k]));
            own.push_back(kNone);
            path.push_back(static_cast<int32_t>(byteOf.size() - 1));
        }
        // Of equal texts the first in table order counts.
        int32_t& mark = own[static_cast<size_t>(path.back())];
        mark = std::min(mark, index);
        smallest_ = std::min(smallest_, index);
        previous = &text;
    }

    // Renumbered breadth first: a node's children become neighbours, and
    // every node comes after the nodes its failure link can lead to.
    const size_t nodes = byteOf.size();
    std::vector<int32_t> childCount(nodes, 0), firstOld(nodes, -1), nextOld(nodes, -1);
    for (size_t n = nodes - 1; n >= 1; --n) {  // backwards, so each list ends up in byte order
        const auto p = static_cast<size_t>(parent[n]);
        ++childCount[p];
        nextOld[n] = firstOld[p];
        firstOld[p] = static_cast<int32_t>(n);
    }
    std::vector<int32_t> byBreadth;  // old numbers in the new order
    byBreadth.reserve(nodes);
    byBreadth.push_back(0);
    for (size_t head = 0; head < byBreadth.size(); ++head)
        for (int32_t c = firstOld[static_cast<size_t>(byBreadth[head])]; c >= 0; c = nextOld[static_cast<size_t>(c)])
            byBreadth.push_back(c);
    byte_.resize(nodes);
    childStart_.resize(nodes + 1);
    std::vector<int32_t> ownNew(nodes);
    int32_t start = 1;
    for (size_t n = 0; n < nodes; ++n) {
        const auto old = static_cast<size_t>(byBreadth[n]);
        byte_[n] = byteOf[old];
        ownNew[n] = own[old];
        childStart_[n] = start;
        start += childCount[old];
    }
    childStart_[nodes] = start;

    for (size_t n = 1; n < nodes; ++n)
        if (!class_[byte_[n]]) class_[byte_[n]] = static_cast<uint16_t>(classes_++);
    dense_ = static_cast<int32_t>(std::min(nodes, std::max<size_t>(1, denseEntries / classes_)));
    rows_.assign(static_cast<size_t>(dense_) * classes_, 0);

    // Failure links breadth first: a node falls back to the longest proper
    // suffix of its text that is also in the trie, and best_ carries the
    // smallest index of any text that ends at the node or at such a suffix.
    // A node's row is its own moves, the rest taken from its failure
    // link's row, which is complete already.
    fail_.assign(nodes, 0);
    best_.assign(nodes, kNone);
    for (size_t u = 0; u < nodes; ++u) {
        if (static_cast<int32_t>(u) < dense_) {
            int32_t* row = &rows_[u * classes_];
            if (u != 0) std::copy_n(&rows_[static_cast<size_t>(fail_[u]) * classes_], classes_, row);
            for (int32_t v = childStart_[u]; v < childStart_[u + 1]; ++v) row[class_[byte_[static_cast<size_t>(v)]]] = v;
        }
        for (int32_t v = childStart_[u]; v < childStart_[u + 1]; ++v) {
            const int32_t f = u == 0 ? 0 : Next(fail_[u], byte_[static_cast<size_t>(v)]);
            fail_[static_cast<size_t>(v)] = f;
            best_[static_cast<size_t>(v)] = std::min(ownNew[static_cast<size_t>(v)], best_[static_cast<size_t>(f)]);
        }
    }
}

int32_t TCookieMatcher::Child(int32_t node, unsigned char c) const {
    const int32_t first = childStart_[static_cast<size_t>(node)];
    const int32_t last = childStart_[static_cast<size_t>(node) + 1];
    if (last - first <= 8) {
        for (int32_t v = first; v < last; ++v)
            if (byte_[static_cast<size_t>(v)] == c) return v;
        return -1;
    }
    const auto begin = byte_.begin() + first, end = byte_.begin() + last;
    const auto it = std::lower_bound(begin, end, c);
    return it != end && *it == c ? static_cast<int32_t>(it - byte_.begin()) : -1;
}

int32_t TCookieMatcher::Next(int32_t node, unsigned char c) const {
    for (;;) {
        if (node < dense_) return rows_[static_cast<size_t>(node) * classes_ + class_[c]];
        const int32_t next = Child(node, c);
        if (next >= 0) return next;
        node = fail_[static_cast<size_t>(node)];
    }
}

void TCookieMatcher::Feed(const char* bytes, size_t count, int32_t& node, int32_t& found) const {
    for (size_t i = 0; i < count; ++i) {
        node = Next(node, static_cast<unsigned char>(bytes[i]));
        found = std::min(found, best_[static_cast<size_t>(node)]);
    }
}

int TCookieMatcher::FindInText(const std::string& bytes) const {
    if (smallest_ == kNone) return -1;
    int32_t node = 0, found = kNone;
    Feed(bytes.data(), bytes.size(), node, found);
    return found == kNone ? -1 : found;
}

int TCookieMatcher::FindInFile(const std::string& path, const MessagePump& pump) const {
    if (textCount_ == 0) return -1;
    InputFile file(path);
    if (smallest_ == kNone) return -1;  // only empty texts: opened, never found
    // Where the walk stands, carried across blocks: the automaton's node
    // and the smallest text index met so far.
    int32_t node = 0, found = kNone;
    char block[1024];
    for (;;) {
        const size_t n = file.Read(block, sizeof block);
        if (n == 0) break;
        Pump(pump);
        Feed(block, n, node, found);
        // Nothing can come before the first text of the table.
        if (found == smallest_) break;
    }
    return found == kNone ? -1 : found;
}

}  // namespace tw
