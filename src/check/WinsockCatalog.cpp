/*
 * Decodes a packed catalog value of any length into a TCatalogItem without reading past its end.
 * ReadPackedCatalogItem takes path, chain length and name from fixed offsets, each read bounded by
 * the value's size, so a short value still yields the fields it reaches. The verdict in whole
 * comes last because it rests on what those reads found.
 */
#include "check/WinsockCatalog.h"

namespace tw {

// WSAPROTOCOL_INFOW member by member: dwServiceFlags1..4, dwProviderFlags,
// ProviderId, dwCatalogEntryId, ProtocolChain (ChainLen and 7 entries),
// iVersion..iSecurityScheme (9), dwMessageSize, dwProviderReserved, then
// szProtocol. No member needs padding.
static_assert(kProtocolChainOffset - kCatalogPathLength == 4 * 4 + 4 + 16 + 4, "ProtocolChain's offset");
static_assert(kProtocolNameOffset - kProtocolChainOffset == 4 + 7 * 4 + 9 * 4 + 2 * 4, "szProtocol's offset");
static_assert(kProtocolNameOffset + kProtocolNameUnits * 2 == kPackedCatalogItemLength, "szProtocol ends the item");

namespace {

// The caller must make sure at + 1 is inside bytes. The casts keep a byte of 0x80 or more from
// being sign-extended into the upper bits.
uint32_t U16At(std::string_view bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// Expects no surrogate and nothing above 0x10FFFF, which the caller sees to. 0xE9 becomes C3 A9.
void AppendUtf8(std::string& to, uint32_t code) {
    if (code < 0x80) {
        to.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        to.push_back(static_cast<char>(0xC0 | code >> 6));
        to.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        to.push_back(static_cast<char>(0xE0 | code >> 12));
        to.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        to.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        to.push_back(static_cast<char>(0xF0 | code >> 18));
        to.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        to.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        to.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string Utf8FromUtf16Le(std::string_view bytes) {
    std::string text;
    for (size_t at = 0; at + 2 <= bytes.size(); at += 2) {
        const uint32_t unit = U16At(bytes, at);
        if (unit == 0) break;
        if (IsHighSurrogate(unit) && at + 4 <= bytes.size() && IsLowSurrogate(U16At(bytes, at + 2))) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (U16At(bytes, at + 2) - 0xDC00));
            at += 2;
        } else {
            AppendUtf8(text, IsHighSurrogate(unit) || IsLowSurrogate(unit) ? 0xFFFD : unit);
        }
    }
    return text;
}

TCatalogItem ReadPackedCatalogItem(std::string_view value) {
    TCatalogItem item;
    const std::string_view pathField = value.substr(0, kCatalogPathLength);
    const size_t pathEnd = pathField.find('\0');
    // Without a NUL pathEnd is npos, and substr then keeps the whole field.
    item.providerPath = std::string(pathField.substr(0, pathEnd));

    if (value.size() >= kProtocolChainOffset + 4) {
        const uint32_t raw = U16At(value, kProtocolChainOffset) | U16At(value, kProtocolChainOffset + 2) << 16;
        // A stored value with its top bit set turns negative here, which the range test for whole
        // rejects.
        item.chainLength = static_cast<int32_t>(raw);
    }

    // substr throws when its start lies past the end, hence the size test; a name cut short is
    // merely clipped.
    const std::string_view nameField =
        value.size() > kProtocolNameOffset ? value.substr(kProtocolNameOffset, kProtocolNameUnits * 2) : std::string_view();
    item.protocolName = Utf8FromUtf16Le(nameField);
    bool nameEnds = false;
    // The converted text doesn't tell whether it stopped at a NUL or ran out of units, so the
    // terminator is looked for separately.
    for (size_t at = 0; at + 2 <= nameField.size() && !nameEnds; at += 2) nameEnds = U16At(nameField, at) == 0;

    item.whole = value.size() == kPackedCatalogItemLength && pathEnd != std::string_view::npos && nameEnds &&
                 item.chainLength >= 0 && item.chainLength <= kMaxProtocolChain;
    return item;
}

}  // namespace tw
