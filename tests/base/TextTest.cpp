#include "base/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Text, UpperCasingChangesOnlyAsciiLetters) {
    EXPECT_EQ(tw::UpperCaseAscii("notepad.exe"), "NOTEPAD.EXE");
    EXPECT_EQ(tw::UpperCaseAscii("a\xE9z{`@["), "A\xE9Z{`@[");
}

TEST(Text, CompareKeysOrder) {
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"AB", "ABC", -1},   // a prefix sorts first
        {"ABC", "AB", 1},
        {"Z", "\xE9", -1},   // bytes compare unsigned
        {"_", "a", 1},       // 'a' compares as 'A' (0x41), below '_' (0x5F)
        {"\xE9", "\xC9", 1}, // non-ASCII letters keep their case
        {"", "", 0},
    };
    for (const Case& c : cases) {
        const int r = tw::CompareKeys(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Text, TrimRemovesBlanksAndControls) {
    EXPECT_EQ(tw::Trim("  \t x y \r\n"), "x y");
    EXPECT_EQ(tw::Trim(""), "");
}

}  // namespace

// Every position of the byte against the eight-byte steps, with its
// neighbours one bit off and with the high bit set, where a word test
// that is not exact would stop early or late.
TEST(Text, FindByteAgreesWithMemchrAtEveryPosition) {
    for (const char c : {'\n', '=', '\x1A', '\x80', '\xFF'}) {
        for (size_t size = 0; size <= 40; ++size) {
            std::string text(size, static_cast<char>(c ^ 0x01));
            for (size_t k = 0; k < size; k += 3) text[k] = static_cast<char>(c ^ 0x80);
            for (size_t at = 0; at <= size; ++at) {
                std::string probe = text;
                if (at < size) probe[at] = c;
                const void* expected = std::memchr(probe.data(), c, probe.size());
                EXPECT_EQ(static_cast<const void*>(tw::FindByte(probe.data(), probe.size(), c)), expected)
                    << "byte " << int(static_cast<unsigned char>(c)) << " size " << size << " at " << at;
            }
        }
    }
}
