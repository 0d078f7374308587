// The version resource reader on program files built here byte by byte:
// the answers the system's reader gives for well-formed files (the Windows
// tests compare the two on real files), and no answer, never a read out of
// bounds, for damaged ones.
#include "base/VersionResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void Put16(std::string& s, size_t at, uint32_t v) {
    if (s.size() < at + 2) s.resize(at + 2, '\0');
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

void Pad4(std::string& s) { s.resize((s.size() + 3) & ~size_t{3}, '\0'); }

std::string Utf16(std::string_view ascii, bool terminated = true) {
    std::string s;
    for (const char c : ascii) s += {c, '\0'};
    if (terminated) s += std::string(2, '\0');
    return s;
}

// A VS_VERSIONINFO node: its key, its value (text counts characters,
// bytes count bytes) and its children.
std::string Node(std::string_view key, const std::string& value, bool text, std::vector<std::string> children = {}) {
    std::string s(6, '\0');
    s += Utf16(key);
    Pad4(s);
    s += value;
    for (const std::string& child : children) {
        Pad4(s);
        s += child;
    }
    Put16(s, 0, static_cast<uint32_t>(s.size()));
    Put16(s, 2, static_cast<uint32_t>(text ? value.size() / 2 : value.size()));
    Put16(s, 4, text ? 1 : 0);
    return s;
}

std::string Text(std::string_view key, std::string_view value) { return Node(key, Utf16(value), true); }

std::string Translation(uint16_t language, uint16_t codePage) {
    std::string pair;
    Put16(pair, 0, language);
    Put16(pair, 2, codePage);
    return Node("VarFileInfo", "", true, {Node("Translation", pair, false)});
}

std::string Block(std::string_view table, std::string_view company, uint16_t language = 0x0409,
                  uint16_t codePage = 0x04E4) {
    return Node("VS_VERSION_INFO", std::string(52, '\0'), false,
                {Node("StringFileInfo", "", true, {Node(table, "", true, {Text("CompanyName", company)})}),
                 Translation(language, codePage)});
}

// A PE file with one section holding the resources: the type directory,
// the VS_VERSION_INFO name directory, a directory of the given languages
// (each with its own block) and the blocks.
struct Image {
    std::string bytes;
    size_t header = 0x40, optional = 0x58, sections = 0x138, rsrc = 0x200;
    size_t types = 0, names = 0x18, languages = 0x30;
};

constexpr uint32_t kRva = 0x1000;

Image Pe(std::vector<std::pair<uint16_t, std::string>> blocks, bool plus = false) {
    Image image;
    std::string& s = image.bytes;
    s.assign(0x200, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    Put32(s, 0x3C, 0x40);
    s.replace(0x40, 4, std::string("PE\0\0", 4));
    Put16(s, 0x44, plus ? 0x8664 : 0x14C);
    Put16(s, 0x46, 1);  // sections
    const uint32_t optionalSize = plus ? 240 : 224;
    Put16(s, 0x54, optionalSize);
    Put16(s, 0x58, plus ? 0x20B : 0x10B);
    const size_t directories = 0x58 + (plus ? 112 : 96);
    Put32(s, directories - 4, 16);
    image.sections = 0x58 + optionalSize;
    // Resource directories, then data entries, then the blocks.
    std::string r;
    const auto directory = [&](size_t at, std::vector<std::pair<uint32_t, uint32_t>> entries) {
        r.resize(at + 16 + entries.size() * 8, '\0');
        Put16(r, at + 14, static_cast<uint32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            Put32(r, at + 16 + i * 8, entries[i].first);
            Put32(r, at + 20 + i * 8, entries[i].second);
        }
    };
    directory(0, {{16, 0x80000000u | 0x18}});
    directory(0x18, {{1, 0x80000000u | 0x30}});
    std::vector<std::pair<uint32_t, uint32_t>> languages;
    const size_t dataEntries = 0x30 + 16 + blocks.size() * 8;
    for (size_t i = 0; i < blocks.size(); ++i)
        languages.push_back({blocks[i].first, static_cast<uint32_t>(dataEntries + i * 16)});
    directory(0x30, languages);
    r.resize(dataEntries + blocks.size() * 16, '\0');
    for (size_t i = 0; i < blocks.size(); ++i) {
        Pad4(r);
        const size_t at = r.size();
        Put32(r, dataEntries + i * 16, static_cast<uint32_t>(kRva + at));
        Put32(r, dataEntries + i * 16 + 4, static_cast<uint32_t>(blocks[i].second.size()));
        r += blocks[i].second;
    }
    Put32(s, directories + 16, kRva);
    Put32(s, directories + 20, static_cast<uint32_t>(r.size()));
    s.replace(image.sections, 8, std::string(".rsrc\0\0\0", 8));
    Put32(s, image.sections + 8, static_cast<uint32_t>(r.size()));
    Put32(s, image.sections + 12, kRva);
    Put32(s, image.sections + 16, static_cast<uint32_t>(r.size()));
    Put32(s, image.sections + 20, 0x200);
    s += r;
    return image;
}

tw::ReadAtFn Reader(const std::string& bytes) {
    return [&bytes](uint64_t offset, void* to, size_t length) -> size_t {
        if (offset >= bytes.size()) return 0;
        const size_t n = std::min<uint64_t>(length, bytes.size() - offset);
        std::memcpy(to, bytes.data() + offset, n);
        return n;
    };
}

// What a file says: its translation and company name, or "-" for no
// version resource and "NE" for a 16-bit program.
std::string Answer(const std::string& bytes) {
    std::string block;
    switch (tw::ReadVersionResource(Reader(bytes), block)) {
        case tw::VersionResourceResult::None: return "-";
        case tw::VersionResourceResult::OldFormat: return "NE";
        case tw::VersionResourceResult::Found: break;
    }
    const std::string translation = tw::VersionTranslation(block);
    std::string company;
    for (const char16_t c : tw::VersionString(block, translation, "CompanyName")) company += static_cast<char>(c);
    return translation + " " + company;
}

TEST(VersionResource, WellFormedFiles) {
    struct Case { const char* name; std::string bytes; const char* answer; };
    std::string ne(0x80, '\0');
    ne[0] = 'M';
    ne[1] = 'Z';
    ne[0x3C] = 0x40;
    ne[0x40] = 'N';
    ne[0x41] = 'E';
    const Case cases[] = {
        {"one language", Pe({{0x409, Block("040904E4", "Tarnwick")}}).bytes, "040904E4 Tarnwick"},
        {"PE32+", Pe({{0x409, Block("040904E4", "Tarnwick")}}, true).bytes, "040904E4 Tarnwick"},
        {"the table's key in small letters", Pe({{0x409, Block("040904e4", "Tarnwick")}}).bytes, "040904E4 Tarnwick"},
        {"only the first translation's table counts", Pe({{0x409, Block("040904E4", "Tarnwick", 0x407)}}).bytes,
         "040704E4 "},
        {"US English before the others", Pe({{0x407, Block("040904E4", "German")}, {0x409, Block("040904E4", "English")}}).bytes,
         "040904E4 English"},
        {"neutral when no US English", Pe({{0x407, Block("040904E4", "German")}, {0, Block("040904E4", "Neutral")}}).bytes,
         "040904E4 Neutral"},
        {"else the first language", Pe({{0x407, Block("040904E4", "German")}, {0x40C, Block("040904E4", "French")}}).bytes,
         "040904E4 German"},
        {"no MZ", std::string("PE\0\0 not a program", 18), "-"},
        {"empty file", "", "-"},
        {"a 16-bit program", ne, "NE"},
    };
    for (const Case& c : cases) EXPECT_EQ(Answer(c.bytes), c.answer) << c.name;
}

TEST(VersionResource, DamagedFilesGiveNoAnswer) {
    const Image good = Pe({{0x409, Block("040904E4", "Tarnwick")}});
    ASSERT_EQ(Answer(good.bytes), "040904E4 Tarnwick");
    const size_t r = good.rsrc;
    const size_t block = r + 0x30 + 16 + 8 + 16;  // the one block, after the one data entry
    struct Case { const char* name; std::function<void(std::string&)> damage; const char* answer; };
    const Case cases[] = {
        {"PE header past the end", [](std::string& s) { Put32(s, 0x3C, 0xFFFFFFF0u); }, "-"},
        {"no sections", [](std::string& s) { Put16(s, 0x46, 0); }, "-"},
        {"more sections than a loader takes", [](std::string& s) { Put16(s, 0x46, 97); }, "-"},
        {"unknown optional header", [](std::string& s) { Put16(s, 0x58, 0x107); }, "-"},
        {"too few data directories", [](std::string& s) { Put32(s, 0x58 + 92, 2); }, "-"},
        {"optional header too short for the directory", [](std::string& s) { Put16(s, 0x54, 100); }, "-"},
        {"resources outside every section", [](std::string& s) { Put32(s, 0x58 + 112, 0x9000); }, "-"},
        {"section's raw data past the end", [](std::string& s) { Put32(s, 0x138 + 20, 0x7FFFFFF0); }, "-"},
        {"type directory claims 65535 entries", [r](std::string& s) { Put16(s, r + 14, 0xFFFF); }, "-"},
        {"version type leads to data, not a directory", [r](std::string& s) { Put32(s, r + 20, 0x18); }, "-"},
        // The name directory leads back to the root: the walk has three
        // levels, whatever the offsets say.
        {"a directory that leads back to the root", [r](std::string& s) { Put32(s, r + 0x18 + 20, 0x80000000u); }, "-"},
        {"language leads to a directory", [r](std::string& s) { Put32(s, r + 0x30 + 20, 0x80000000u | 0x18); }, "-"},
        {"data outside every section", [r](std::string& s) { Put32(s, r + 0x48, 0x20); }, "-"},
        {"root node of no length", [block](std::string& s) { Put16(s, block, 0); }, " "},
        {"key without its terminator", [block](std::string& s) { Put16(s, block, 20); }, " "},
        {"translation of two bytes", [](std::string& s) {
             const size_t at = s.rfind(Utf16("Translation"));
             Put16(s, at - 4, 2);
         }, " "},
        {"company node of no length", [](std::string& s) {
             const size_t at = s.rfind(Utf16("CompanyName"));
             Put16(s, at - 6, 0);
         }, "040904E4 "},
        // The system's query reads a text to its terminator whatever its
        // length field says; the node's end still bounds it.
        {"text's length field zero", [](std::string& s) {
             const size_t at = s.rfind(Utf16("CompanyName"));
             Put16(s, at - 4, 0);
         }, "040904E4 Tarnwick"},
    };
    for (const Case& c : cases) {
        std::string bytes = good.bytes;
        c.damage(bytes);
        EXPECT_EQ(Answer(bytes), c.answer) << c.name;
    }
}

TEST(VersionResource, EveryTruncationIsSafe) {
    const std::string good = Pe({{0x409, Block("040904E4", "Tarnwick")}}).bytes;
    // Cut anywhere, the file has no resource, or one without the
    // translation (which comes last), or all of it; the sanitizers of the
    // native build watch the reads.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string answer = Answer(good.substr(0, n));
        EXPECT_TRUE(answer == "-" || answer == " " || answer == "040904E4 Tarnwick") << n << ": " << answer;
    }
    EXPECT_EQ(Answer(good), "040904E4 Tarnwick");
}

}  // namespace
