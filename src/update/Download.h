#pragma once
// The live update's download of a new Reference.dat. The program reads its
// database only at start-up, so a broken file put in place here would not
// show until the next start, and then as a database that will not load:
// nothing reaches the target unless the whole file arrived and is usable.

#include "refdb/Crypt.h"

#include <cstddef>
#include <string>

namespace tw {

// More than any real database, small enough that a hostile or broken
// server cannot fill the disk or the memory.
constexpr size_t kMaxReferenceLength = 64u * 1024 * 1024;

// Downloads url and puts it in target's place in one step, but only when
// the server answered 200, every byte of the announced length arrived, the
// body is no longer than maxLength, and it deciphers with key into a
// database (IsUsableReferenceData). Anything else returns false and leaves
// target byte for byte as it was, with no temporary file left beside it.
// Connecting and each wait for data give up after about 15 seconds.
bool DownloadReferenceFile(const std::string& url, const std::string& target,
                           const TCipherKey& key, size_t maxLength = kMaxReferenceLength);

}  // namespace tw
