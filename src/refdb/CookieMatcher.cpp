#include "refdb/CookieMatcher.h"

#include "base/FileIo.h"

#include <algorithm>
#include <numeric>

namespace tw {

TCookieMatcher::TCookieMatcher(const std::vector<std::string>& texts) : textCount_(texts.size()) {
    // The trie, with each node's children as a list while it grows.
    std::vector<int32_t> firstChild(1, -1), nextSibling(1, -1), own(1, kNone);
    std::vector<unsigned char> byteOf(1, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        if (text.empty()) continue;
        int32_t node = 0;
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            int32_t child = firstChild[static_cast<size_t>(node)];
            while (child >= 0 && byteOf[static_cast<size_t>(child)] != c)
                child = nextSibling[static_cast<size_t>(child)];
            if (child < 0) {
                child = static_cast<int32_t>(byteOf.size());
                byteOf.push_back(c);
                firstChild.push_back(-1);
                nextSibling.push_back(firstChild[static_cast<size_t>(node)]);
                own.push_back(kNone);
                firstChild[static_cast<size_t>(node)] = child;
            }
            node = child;
        }
        // Of duplicate texts the first in table order counts.
        int32_t& mark = own[static_cast<size_t>(node)];
        mark = std::min(mark, static_cast<int32_t>(i));
        smallest_ = std::min(smallest_, static_cast<int32_t>(i));
    }

    // Packed: each node's edges side by side, sorted by byte.
    const size_t nodes = byteOf.size();
    edgeStart_.assign(nodes + 1, 0);
    for (size_t n = 0; n < nodes; ++n)
        for (int32_t c = firstChild[n]; c >= 0; c = nextSibling[static_cast<size_t>(c)]) ++edgeStart_[n + 1];
    std::partial_sum(edgeStart_.begin(), edgeStart_.end(), edgeStart_.begin());
    edgeByte_.resize(nodes - 1);
    edgeNode_.resize(nodes - 1);
    std::vector<std::pair<unsigned char, int32_t>> children;
    for (size_t n = 0; n < nodes; ++n) {
        children.clear();
        for (int32_t c = firstChild[n]; c >= 0; c = nextSibling[static_cast<size_t>(c)])
            children.push_back({byteOf[static_cast<size_t>(c)], c});
        std::sort(children.begin(), children.end());
        size_t at = edgeStart_[n];
        for (const auto& [c, child] : children) {
            edgeByte_[at] = c;
            edgeNode_[at] = child;
            ++at;
        }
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
