#pragma once
// The fuzzers' bodies, shared with the test that replays every kept input.

#include <cstddef>
#include <cstdint>

namespace twfuzz {

void FuzzIni(const uint8_t* data, size_t size);
void FuzzLoad(const uint8_t* data, size_t size);

}  // namespace twfuzz
