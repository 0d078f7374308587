#pragma once
// One entry of the Winsock 2 protocol catalog, read from the bytes of its
// PackedCatalogItem registry value. Adware installs itself in the catalog
// as a layered provider that sees every connection; one removed badly
// leaves a catalog that cuts the machine off the network. The provider's
// DLL and the protocol's name are what a user needs to tell which.
//
// The value is a fixed layout: the provider DLL's path, a NUL-terminated
// ANSI string in a field of MAX_PATH (260) bytes, then the protocol's
// WSAPROTOCOL_INFOW (628 bytes), whose last member is its name
// (szProtocol, 256 UTF-16 units). Any program may have written anything
// there: a value of another length, or a string without its terminator,
// is read as far as it goes and flagged.
//
// The namespace catalog's entries keep their DLL in a plain string value
// (LibraryPath), which needs no reader of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

constexpr size_t kCatalogPathLength = 260;                      // MAX_PATH
constexpr size_t kProtocolInfoLength = 628;                     // sizeof(WSAPROTOCOL_INFOW)
constexpr size_t kProtocolChainOffset = kCatalogPathLength + 40;  // ProtocolChain.ChainLen
constexpr size_t kProtocolNameOffset = kCatalogPathLength + 116;  // szProtocol
constexpr size_t kProtocolNameUnits = 256;                      // WSAPROTOCOL_LEN + 1
constexpr size_t kPackedCatalogItemLength = kCatalogPathLength + kProtocolInfoLength;
constexpr int kMaxProtocolChain = 7;                            // MAX_PROTOCOL_CHAIN

struct TCatalogItem {
    std::string providerPath;  // as stored: environment strings unexpanded, the ANSI code page's bytes
    std::string protocolName;  // UTF-8
    // ProtocolChain.ChainLen: 0 for a layered provider, 1 for a base
    // protocol, more for a chain of layers over one; 0 when the value is
    // too short to hold it.
    int32_t chainLength = 0;
    // The value is exactly one item, both strings end within their fields
    // and the chain length is one a catalog can hold. Only then are the
    // fields the system's own reading.
    bool whole = false;
};

TCatalogItem ReadPackedCatalogItem(std::string_view value);

// UTF-16LE to UTF-8, up to the first NUL unit or the end; a surrogate
// without its pair becomes U+FFFD, and an odd last byte is left out.
std::string Utf8FromUtf16Le(std::string_view bytes);

}  // namespace tw
