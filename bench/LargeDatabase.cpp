/*
 * Generates signature database text from a seeded generator and writes it enciphered. One
 * generator serves the file names, checksums, registry identifiers and repeated process names in
 * turn, so adding or moving a draw changes the text drawn after it.
 */
#include "LargeDatabase.h"

#include "base/FileIo.h"
#include "refdb/Crypt.h"
#include "refdb/ReferenceDatabase.h"

#include <random>

namespace twbench {

namespace {

std::string Hex32(std::mt19937& rng) {
    static const char digits[] = "0123456789abcdef";
    std::string s(32, '0');
    for (char& c : s) c = digits[rng() % 16];
    return s;
}

}  // namespace

std::string MakeDatabaseText(int files, int registry, int cookies, std::vector<std::string>& names,
                             int otherKill) {
    std::mt19937 rng(12345);
    std::string text = std::string("[") + tw::kFilesSection + "]\r\n";
    for (int i = 0; i < files; ++i) {
        // The index keeps names distinct even when two draws agree.
        names.push_back("pest" + std::to_string(rng()) + "_" + std::to_string(i) + ".exe");
        text += names.back() + "=Generated spyware description number " + std::to_string(i) + "\r\n";
    }
    text += std::string("\r\n[") + tw::kChecksumsSection + "]\r\n";
    // Runs over names rather than files, so names must come in empty: an older element would get
    // checksums without a line in the first section.
    for (const std::string& n : names) text += n + "=" + Hex32(rng) + "," + Hex32(rng) + "\r\n";
    text += std::string("\r\n[") + tw::kRegistrySection + "]\r\n";
    for (int i = 0; i < registry; ++i)
        text += "{" + Hex32(rng).substr(0, 8) + "-1234-5678-9ABC-" + Hex32(rng).substr(0, 12) +
                "}=Generated registry signature\r\n";
    text += std::string("\r\n[") + tw::kCookiesSection + "]\r\n";
    for (int i = 0; i < cookies; ++i)
        text += "tracker" + std::to_string(i) + ".example=Generated cookie signature\r\n";
    if (otherKill > 0) {
        text += std::string("\r\n[") + tw::kOtherKillSection + "]\r\n";
        // Draws may repeat a name, and the remainder needs at least one file.
        for (int i = 0; i < otherKill; ++i) text += names[rng() % names.size()] + "=Also a process\r\n";
    }
    return text;
}

void WriteDatabase(const std::string& path, const std::string& plain) {
    std::string enciphered(plain.size(), '\0');
    tw::EncipherBuffer(plain.data(), plain.size(), enciphered.data(), tw::DatabaseKey(), enciphered.size());
    tw::WriteFileBytes(path, enciphered);
}

}  // namespace twbench
