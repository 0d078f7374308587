#include "base/VersionResource.h"

#include <cstdio>
#include <initializer_list>

namespace tw {

namespace {

// A version resource's own length field is 16 bits: nothing past 64 KiB
// belongs to it.
constexpr uint32_t kMaxBlock = 0x10000;
// The loaders of the systems the program runs on refuse an image with more
// sections than this; such a file has no version resource to them either.
constexpr uint32_t kMaxSections = 96;
// Type, name and language directories of real files hold a few dozen
// entries; one claiming more than this is not believed.
constexpr uint32_t kMaxEntries = 4096;

constexpr uint16_t kVersionType = 16;  // RT_VERSION
constexpr uint16_t kVersionName = 1;   // VS_VERSION_INFO
// The languages asked for first, as the system's reader does: US English,
// then neutral; failing both, the directory's first entry.
constexpr uint16_t kEnglishUs = 0x0409, kNeutral = 0;

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool ReadExactly(const ReadAtFn& read, uint64_t offset, void* to, size_t length) {
    return read(offset, to, length) == length;
}

struct Section {
    uint32_t address, rawSize, rawOffset;
};

class ImageReader {
public:
    explicit ImageReader(const ReadAtFn& read) : read_(read) {}

    VersionResourceResult Read(std::string& block) {
        unsigned char dos[64];
        if (!ReadExactly(read_, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
            return VersionResourceResult::None;
        const uint32_t header = U32(dos + 0x3C);
        // The signature, the file header and the optional header up to
        // the end of a PE32+ data directory's third entry.
        unsigned char nt[24 + 136];
        const size_t got = read_(header, nt, sizeof nt);
        if (got >= 2 && nt[0] == 'N' && nt[1] == 'E') return VersionResourceResult::OldFormat;
        if (got < 24 || nt[0] != 'P' || nt[1] != 'E' || nt[2] != 0 || nt[3] != 0) return VersionResourceResult::None;
        const uint32_t sections = U16(nt + 6);
        const uint32_t optionalSize = U16(nt + 20);
        if (sections == 0 || sections > kMaxSections) return VersionResourceResult::None;
        const unsigned char* optional = nt + 24;
        const size_t optionalGot = got - 24;
        // The resource directory is the third of the data directories,
        // which begin at 96 (PE32) or 112 (PE32+) bytes into the header.
        size_t directories = 0;
        if (optionalGot >= 2 && U16(optional) == 0x10B)
            directories = 96;
        else if (optionalGot >= 2 && U16(optional) == 0x20B)
            directories = 112;
        else
            return VersionResourceResult::None;
        const size_t entry = directories + 2 * 8;
        if (entry + 8 > optionalSize || entry + 8 > optionalGot || U32(optional + directories - 4) < 3)
            return VersionResourceResult::None;
        const uint32_t resourceRva = U32(optional + entry);
        if (resourceRva == 0) return VersionResourceResult::None;

        unsigned char table[kMaxSections * 40];
        const uint64_t tableOffset = uint64_t{header} + 24 + optionalSize;
        if (!ReadExactly(read_, tableOffset, table, sections * 40)) return VersionResourceResult::None;
        for (uint32_t i = 0; i < sections; ++i) {
            const unsigned char* s = table + i * 40;
            sections_[count_++] = Section{U32(s + 12), U32(s + 16), U32(s + 20)};
        }
        if (!FileOffset(resourceRva, root_)) return VersionResourceResult::None;

        uint32_t at = 0;
        if (!Child(0, kVersionType, true, at) || !Child(at, kVersionName, true, at)) return VersionResourceResult::None;
        if (!Language(at, at)) return VersionResourceResult::None;
        unsigned char data[16];
        if (!ReadExactly(read_, root_ + at, data, sizeof data)) return VersionResourceResult::None;
        uint64_t offset = 0;
        if (!FileOffset(U32(data), offset)) return VersionResourceResult::None;
        const uint32_t size = U32(data + 4) < kMaxBlock ? U32(data + 4) : kMaxBlock;
        std::string bytes(size, '\0');
        const size_t n = size ? read_(offset, &bytes[0], size) : 0;
        if (n < 6) return VersionResourceResult::None;
        bytes.resize(n);
        block = std::move(bytes);
        return VersionResourceResult::Found;
    }

private:
    // An address in the image to where its bytes lie in the file: inside
    // the raw data of the section that holds it.
    bool FileOffset(uint32_t rva, uint64_t& offset) const {
        for (size_t i = 0; i < count_; ++i) {
            const Section& s = sections_[i];
            if (rva >= s.address && rva - s.address < s.rawSize) {
                offset = uint64_t{s.rawOffset} + (rva - s.address);
                return true;
            }
        }
        return false;
    }

    // The entries of the directory at dir (relative to the resource root):
    // named ones first, then those with numbers.
    bool Entries(uint32_t dir, uint32_t& named, uint32_t& numbered) {
        unsigned char head[16];
        if (!ReadExactly(read_, root_ + dir, head, sizeof head)) return false;
        named = U16(head + 12);
        numbered = U16(head + 14);
        const uint32_t total = named + numbered;
        if (total == 0 || total > kMaxEntries) return false;
        entries_.resize(total * 8);
        return ReadExactly(read_, root_ + dir + 16, &entries_[0], entries_.size());
    }

    // The entry's target: a subdirectory or a data entry, as wanted.
    bool Target(uint32_t index, bool directory, uint32_t& at) const {
        const uint32_t target = U32(reinterpret_cast<const unsigned char*>(entries_.data()) + index * 8 + 4);
        if (((target & 0x80000000u) != 0) != directory) return false;
        at = target & 0x7FFFFFFFu;
        return true;
    }

    uint32_t EntryId(uint32_t index) const {
        return U32(reinterpret_cast<const unsigned char*>(entries_.data()) + index * 8);
    }

    bool Child(uint32_t dir, uint16_t id, bool directory, uint32_t& at) {
        uint32_t named = 0, numbered = 0;
        if (!Entries(dir, named, numbered)) return false;
        for (uint32_t i = named; i < named + numbered; ++i)
            if (EntryId(i) == id) return Target(i, directory, at);
        return false;
    }

    bool Language(uint32_t dir, uint32_t& at) {
        uint32_t named = 0, numbered = 0;
        if (!Entries(dir, named, numbered)) return false;
        for (const uint16_t wanted : {kEnglishUs, kNeutral})
            for (uint32_t i = named; i < named + numbered; ++i)
                if (EntryId(i) == wanted) return Target(i, false, at);
        return Target(0, false, at);
    }

    const ReadAtFn& read_;
    Section sections_[kMaxSections];
    size_t count_ = 0;
    uint64_t root_ = 0;
    std::string entries_;
};

// ---- the VS_VERSIONINFO tree: nodes of a length, a value's length, a
// type (1: text, 0: bytes), a UTF-16 key, the value and the children, each
// part starting on a four-byte boundary of the block.

struct Node {
    size_t begin = 0, end = 0, value = 0, children = 0;
    uint16_t valueLength = 0, type = 0;
};

size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

// The node at offset, within limit; false when it does not fit.
bool NodeAt(std::string_view block, size_t offset, size_t limit, Node& node) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    if (limit > block.size()) limit = block.size();
    if (offset + 6 > limit) return false;
    const uint16_t length = U16(bytes + offset);
    if (length < 6) return false;  // no progress to the next node otherwise
    node.begin = offset;
    node.end = offset + length < limit ? offset + length : limit;
    node.valueLength = U16(bytes + offset + 2);
    node.type = U16(bytes + offset + 4);
    size_t keyEnd = offset + 6;
    while (keyEnd + 2 <= node.end && U16(bytes + keyEnd) != 0) keyEnd += 2;
    if (keyEnd + 2 > node.end) return false;
    node.value = Align4(keyEnd + 2);
    node.children = Align4(node.value + size_t{node.valueLength} * (node.type ? 2 : 1));
    return true;
}

bool KeyIs(std::string_view block, const Node& node, std::string_view key) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    size_t at = node.begin + 6;
    for (const char c : key) {
        if (at + 2 > node.end) return false;
        const uint16_t unit = U16(bytes + at);
        const auto lower = [](uint32_t u) { return u >= 'A' && u <= 'Z' ? u + 32 : u; };
        if (unit >= 0x80 || lower(unit) != lower(static_cast<unsigned char>(c))) return false;
        at += 2;
    }
    return at + 2 <= node.end && U16(bytes + at) == 0;
}

bool FindChild(std::string_view block, const Node& parent, std::string_view key, Node& child) {
    for (size_t at = parent.children; at < parent.end;) {
        Node node;
        if (!NodeAt(block, at, parent.end, node)) return false;
        if (KeyIs(block, node, key)) {
            child = node;
            return true;
        }
        at = Align4(node.begin + U16(reinterpret_cast<const unsigned char*>(block.data()) + node.begin));
    }
    return false;
}

// The node at the end of path, from the block's root; the path's depth is
// the caller's, so the walk needs no recursion.
bool FindPath(std::string_view block, std::initializer_list<std::string_view> path, Node& node) {
    if (!NodeAt(block, 0, block.size(), node)) return false;
    for (const std::string_view key : path)
        if (!FindChild(block, node, key, node)) return false;
    return true;
}

}  // namespace

VersionResourceResult ReadVersionResource(const ReadAtFn& read, std::string& block) {
    ImageReader reader(read);
    return reader.Read(block);
}

std::string VersionTranslation(std::string_view block) {
    Node node;
    if (!FindPath(block, {"VarFileInfo", "Translation"}, node)) return {};
    // Its value is bytes: at least one language and code page pair.
    if (node.valueLength < 4 || node.value + 4 > node.end) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data()) + node.value;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%04X%04X", U16(bytes), U16(bytes + 2));
    return hex;
}

std::u16string VersionString(std::string_view block, std::string_view translation, std::string_view name) {
    Node node;
    if (translation.empty() || !FindPath(block, {"StringFileInfo", translation, name}, node)) return {};
    // The system's query reads the text up to its terminator whatever its
    // length field says; here the end of the node bounds it too.
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    std::u16string text;
    if (node.type == 0) {
        // A value marked as bytes comes back as those bytes.
        for (size_t at = node.value; at < node.end && bytes[at] != 0; ++at) text.push_back(bytes[at]);
        return text;
    }
    for (size_t at = node.value; at + 2 <= node.end && U16(bytes + at) != 0; at += 2) text.push_back(U16(bytes + at));
    return text;
}

}  // namespace tw
