#include "base/Text.h"

#include <gtest/gtest.h>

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
