#pragma once
// The fuzzers' bodies, shared with the test that replays every kept input.
// Each traps (__builtin_trap) when something went wrong that a sanitizer
// would not see: a table that differs from the model, a value that reads
// back differently, a verdict that contradicts what loads.

#include <cstddef>
#include <cstdint>

namespace twfuzz {

void FuzzIni(const uint8_t* data, size_t size);       // the cached INI file
void FuzzLoad(const uint8_t* data, size_t size);      // the load of a deciphered database
void FuzzSettings(const uint8_t* data, size_t size);  // Tarnwick.ini: statistics and stored values
void FuzzUpdate(const uint8_t* data, size_t size);    // the live update's acceptance check
void FuzzCheck(const uint8_t* data, size_t size);     // tarnsig check
void FuzzSignature(const uint8_t* data, size_t size); // the signature file and the key texts
void FuzzHttp(const uint8_t* data, size_t size);      // the update's reply reader and its URLs
void FuzzProxy(const uint8_t* data, size_t size);     // the browser's proxy setting and bypass list
void FuzzRegFile(const uint8_t* data, size_t size);   // a quarantined registry key's REGEDIT4 file
void FuzzVersion(const uint8_t* data, size_t size);   // a program file's version resource
void FuzzCommandTarget(const uint8_t* data, size_t size);  // the file an autostart entry's command line starts
void FuzzHosts(const uint8_t* data, size_t size);     // the hosts file
void FuzzCatalog(const uint8_t* data, size_t size);   // a Winsock catalog entry's PackedCatalogItem

}  // namespace twfuzz
