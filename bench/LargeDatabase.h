#pragma once
// The large signature database the benchmarks load: generated, so every
// benchmark and every run measures the same text.

#include <string>
#include <vector>

namespace twbench {

// The plain INI text with the given numbers of Files (each with its
// checksums), Registry and Cookies entries; names gets the file names.
// otherKill of the files are also listed in "OtherKill", so the process
// table holds equal keys.
std::string MakeDatabaseText(int files, int registry, int cookies, std::vector<std::string>& names,
                             int otherKill = 0);

// Writes the text enciphered with the program's key, as Reference.dat.
void WriteDatabase(const std::string& path, const std::string& plain);

// The large database: 100,000 files with checksums,
// 20,000 registry keys, 5,000 cookies.
constexpr int kFiles = 100000, kRegistry = 20000, kCookies = 5000;

}  // namespace twbench
