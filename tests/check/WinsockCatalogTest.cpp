// One Winsock catalog entry's PackedCatalogItem: the fields a user needs
// out of an item as the system writes it, and values of every other shape
// read as far as they go and flagged.
#include "check/WinsockCatalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;

// Puts the lowest byte first, the order the packed item keeps its numbers in: 0x20000 goes out as
// 00 00 02 00. Here >> binds tighter than &, so the value is shifted before it is masked.
void Append32(std::string& to, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) to.push_back(static_cast<char>(value >> shift & 0xFF));
}

// An item as the system lays it out, member by member, with the offsets
// worked out here and not taken from the reader.
std::string PackedItem(const std::string& path, const std::u16string& name, int32_t chain = 1) {
    // The parts add up to fixed offsets that the truncated cases below rely on: path 0 to 259,
    // flags from 260, ProviderId from 280, dwCatalogEntryId at 296, ChainLen at 300, ChainEntries
    // from 304, iVersion from 332, dwMessageSize at 368, dwProviderReserved at 372 and the name
    // from 376.
    std::string item = path;
    // Pads with NULs, so a path of 259 characters still has one NUL after it, while a path of 260
    // fills the field and has none.
    item.resize(260, '\0');
    for (int i = 0; i < 5; ++i) Append32(item, 0x20000 + i);  // dwServiceFlags1..4, dwProviderFlags
    item += "0123456789abcdef";                                  // ProviderId
    Append32(item, 1001);                                        // dwCatalogEntryId
    // A chain of -1 goes in as FF FF FF FF and must come back as -1.
    Append32(item, static_cast<uint32_t>(chain));                // ProtocolChain.ChainLen
    for (int i = 0; i < 7; ++i) Append32(item, 1001 + i);        // ProtocolChain.ChainEntries
    for (int i = 0; i < 9; ++i) Append32(item, 2 + i);           // iVersion..iSecurityScheme
    Append32(item, 0x7FFFFFFF);                                  // dwMessageSize
    Append32(item, 0);                                           // dwProviderReserved
    // Each UTF-16 unit goes in low byte first. A character beyond the basic plane is already two
    // units in the u16string, so it takes four bytes.
    for (const char16_t unit : name) {
        item.push_back(static_cast<char>(unit & 0xFF));
        item.push_back(static_cast<char>(unit >> 8));
    }
    // 888 is 376 plus 512 bytes, room for 256 units. A name of 255 units keeps one NUL unit at the
    // end, one of 256 has none.
    item.resize(888, '\0');
    return item;
}

const std::string kMswsock = "%SystemRoot%\\system32\\mswsock.dll";
const std::u16string kTcp = u"MSAFD Tcpip [TCP/IP]";

TEST(WinsockCatalog, ItemsAreReadAsTheSystemWroteThem) {
    const std::string whole = PackedItem(kMswsock, kTcp);
    std::string staleAfterPath = whole;
    // Starts one past the path's NUL and replaces nine bytes with nine, so the terminator stays
    // and no later field moves.
    staleAfterPath.replace(kMswsock.size() + 1, 9, "stale.dll");
    // The last field says whether the value has the exact size, ended strings and a chain length
    // in range. The other expectations hold even where it is false, because what could be read is
    // still returned.
    struct Case {
        const char* what;
        std::string value;
        std::string path;
        std::string name;
        int32_t chain;
        bool whole;
    };
    // The cuts follow the offsets of PackedItem: 376 + 11 leaves five whole units, "MSAFD", and
    // half of a sixth, which is dropped. 302 ends two bytes into ChainLen, so the chain stays 0.
    // Twelve bytes of the path are just "%SystemRoot%".
    const Case cases[] = {
        {"a base protocol", whole, kMswsock, "MSAFD Tcpip [TCP/IP]", 1, true},
        {"a layered provider", PackedItem("C:\\Program Files\\Spy\\lsp.dll", u"Spy Layer"), "C:\\Program Files\\Spy\\lsp.dll",
         "Spy Layer", 1, true},
        {"a layer, chain 0", PackedItem(kMswsock, kTcp, 0), kMswsock, "MSAFD Tcpip [TCP/IP]", 0, true},
        {"the longest chain", PackedItem(kMswsock, kTcp, 7), kMswsock, "MSAFD Tcpip [TCP/IP]", 7, true},
        {"a chain longer than a catalog holds", PackedItem(kMswsock, kTcp, 8), kMswsock, "MSAFD Tcpip [TCP/IP]", 8, false},
        {"a negative chain", PackedItem(kMswsock, kTcp, -1), kMswsock, "MSAFD Tcpip [TCP/IP]", -1, false},
        {"bytes after the path's end", staleAfterPath, kMswsock, "MSAFD Tcpip [TCP/IP]", 1, true},
        {"a name beyond ASCII", PackedItem(kMswsock, u"Schutz \u00fc \u4e2d \U0001F600"), kMswsock,
         "Schutz \xC3\xBC \xE4\xB8\xAD \xF0\x9F\x98\x80", 1, true},
        {"a path filling its field", PackedItem(std::string(259, 'p'), kTcp), std::string(259, 'p'), "MSAFD Tcpip [TCP/IP]",
         1, true},
        {"a path without its end", PackedItem(std::string(260, 'p'), kTcp), std::string(260, 'p'), "MSAFD Tcpip [TCP/IP]",
         1, false},
        {"a name filling its field", PackedItem(kMswsock, std::u16string(255, u'n')), kMswsock, std::string(255, 'n'), 1,
         true},
        {"a name without its end", PackedItem(kMswsock, std::u16string(256, u'n')), kMswsock, std::string(256, 'n'), 1,
         false},
        {"one byte short", whole.substr(0, 887), kMswsock, "MSAFD Tcpip [TCP/IP]", 1, false},
        {"one byte over", whole + "x", kMswsock, "MSAFD Tcpip [TCP/IP]", 1, false},
        {"a megabyte over", whole + std::string(1 << 20, 'x'), kMswsock, "MSAFD Tcpip [TCP/IP]", 1, false},
        {"cut in the name, half a unit", whole.substr(0, 376 + 11), kMswsock, "MSAFD", 1, false},
        {"cut before the chain", whole.substr(0, 302), kMswsock, "", 0, false},
        {"cut in the path", kMswsock.substr(0, 12), kMswsock.substr(0, 12), "", 0, false},
        {"empty", "", "", "", 0, false},
    };
    for (const Case& c : cases) {
        const tw::TCatalogItem item = tw::ReadPackedCatalogItem(c.value);
        EXPECT_EQ(item.providerPath, c.path) << c.what;
        EXPECT_EQ(item.protocolName, c.name) << c.what;
        EXPECT_EQ(item.chainLength, c.chain) << c.what;
        EXPECT_EQ(item.whole, c.whole) << c.what;
    }
}

TEST(WinsockCatalog, Utf16IsConvertedUpToItsEnd) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // The s suffix keeps the NUL bytes inside the literals, and a literal is split before "A"
    // because the hex escape would otherwise take the A as another digit. The pair D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A surrogate without its partner becomes U+FFFD,
    // the bytes EF BF BD, and the text after it is still converted.
    const Case cases[] = {
        {"ASCII", "T\0C\0P\0"s, "TCP"},
        {"up to the NUL unit", "A\0\0\0B\0"s, "A"},
        {"two and three bytes", "\xE9\0\xAC\x20"s, "\xC3\xA9\xE2\x82\xAC"},
        {"a surrogate pair", "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
        {"a high surrogate alone", "\x3D\xD8" "A\0"s, "\xEF\xBF\xBD" "A"},
        {"a high surrogate at the end", "A\0\x3D\xD8"s, "A\xEF\xBF\xBD"},
        {"a low surrogate alone", "\x00\xDE" "A\0"s, "\xEF\xBF\xBD" "A"},
        {"an odd last byte", "A\0B"s, "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::Utf8FromUtf16Le(c.bytes), c.text) << c.what;
}

}  // namespace
