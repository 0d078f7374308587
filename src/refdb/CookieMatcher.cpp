#include "refdb/CookieMatcher.h"

#include "base/FileIo.h"

#include <algorithm>
#include <numeric>

namespace tw {

TCookieMatcher::TCookieMatcher(const std::vector<std::string>& texts) : textCount_(texts.size()) {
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

    // Packed: each node's edges side by side, in the byte order they were
    // made in.
    const size_t nodes = byteOf.size();
    edgeStart_.assign(nodes + 1, 0);
    for (size_t n = 1; n < nodes; ++n) ++edgeStart_[static_cast<size_t>(parent[n]) + 1];
    std::partial_sum(edgeStart_.begin(), edgeStart_.end(), edgeStart_.begin());
    edgeByte_.resize(nodes - 1);
    edgeNode_.resize(nodes - 1);
    std::vector<uint32_t> next(edgeStart_.begin(), edgeStart_.end() - 1);
    for (size_t n = 1; n < nodes; ++n) {
        const uint32_t at = next[static_cast<size_t>(parent[n])]++;
        edgeByte_[at] = byteOf[n];
        edgeNode_[at] = static_cast<int32_t>(n);
    }
    for (uint32_t e = edgeStart_[0]; e < edgeStart_[1]; ++e) rootNext_[edgeByte_[e]] = edgeNode_[e];

    // Failure links breadth first: a node falls back to the longest proper
    // suffix of its text that is also in the trie, and best_ carries the
    // smallest index of any text that ends at the node or at such a suffix.
    fail_.assign(nodes, 0);
    best_.assign(nodes, kNone);
    std::vector<int32_t> queue;
    queue.reserve(nodes);
    queue.push_back(0);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t u = queue[head];
        for (uint32_t e = edgeStart_[static_cast<size_t>(u)]; e < edgeStart_[static_cast<size_t>(u) + 1]; ++e) {
            const unsigned char c = edgeByte_[e];
            const int32_t v = edgeNode_[e];
            const int32_t f = u == 0 ? 0 : Next(fail_[static_cast<size_t>(u)], c);
            fail_[static_cast<size_t>(v)] = f;
            best_[static_cast<size_t>(v)] = std::min(own[static_cast<size_t>(v)], best_[static_cast<size_t>(f)]);
            queue.push_back(v);
        }
    }
}

int32_t TCookieMatcher::Child(int32_t node, unsigned char c) const {
    const uint32_t first = edgeStart_[static_cast<size_t>(node)];
    const uint32_t last = edgeStart_[static_cast<size_t>(node) + 1];
    if (last - first <= 8) {
        for (uint32_t e = first; e < last; ++e)
            if (edgeByte_[e] == c) return edgeNode_[e];
        return -1;
    }
    const auto begin = edgeByte_.begin() + first, end = edgeByte_.begin() + last;
    const auto it = std::lower_bound(begin, end, c);
    return it != end && *it == c ? edgeNode_[static_cast<size_t>(it - edgeByte_.begin())] : -1;
}

int32_t TCookieMatcher::Next(int32_t node, unsigned char c) const {
    for (;;) {
        if (node == 0) return rootNext_[c];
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
