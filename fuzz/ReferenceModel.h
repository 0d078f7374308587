#pragma once
// The signature tables as the load made them before it was rebuilt for
// speed: every line a std::string, the five sections read through the
// cached INI file, the four tables sorted by a plain transcription of the
// quicksort. The fuzzers and the tests hold the fast load to it.

#include <string>
#include <string_view>
#include <vector>

namespace twmodel {

struct Table {
    std::vector<std::string> keys, values;
};

struct Tables {
    Table files, checksums, cookies, process, registry;
};

// The partition scheme exactly as written: pivot the key at (lo + hi) / 2,
// scan, exchange, recurse into lo..j and then i..hi.
void ExactQuickSort(Table& table);

Tables LoadModel(std::string_view plainText);

}  // namespace twmodel
