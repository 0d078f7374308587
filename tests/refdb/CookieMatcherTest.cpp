// The one-read cookie search must answer exactly what the plain search
// answers: the first text, in table order, that FindTextInFile finds.
#include "refdb/CookieMatcher.h"

#include "base/Failure.h"
#include "refdb/Lookup.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The plain search: each text in table order, the file read anew for each.
int PlainSearch(const std::vector<std::string>& texts, const std::string& path) {
    // The order of the texts decides, not their place in the file. The result is compared with -1
    // because a text at the very start of the file is found at offset 0.
    for (size_t i = 0; i < texts.size(); ++i)
        if (tw::FindTextInFile(texts[i], path) != -1) return static_cast<int>(i);
    return -1;
}

// Every case is answered by the matcher with both row settings, from the file and from memory, and
// by PlainSearch, so a wrong expected value in the table shows up as well.
TEST(CookieMatcher, Cases) {
    twtest::TempDir dir;
    // Bytes 1021 to 1023 hold "nee" and the second block starts with "dle", so a search that drops
    // its state between blocks misses the text.
    std::string boundary(1021, '.');
    boundary += "needle";  // crosses from the first 1024-byte block into the second
    std::string everyByte;
    // Counts down in an int, since an unsigned char never gets below 0. The string ends with the
    // NUL byte.
    for (int b = 255; b >= 0; --b) everyByte += static_cast<char>(b);
    struct Case { const char* name; std::vector<std::string> texts; std::string content; int want; };
    // want is an index into texts. In the first case "five" stands before "three" in the file, yet
    // the answer is 3 and not 5. In the last, text 1 is met at offset 1 and text 0 only at offset
    // 2, and 0 still wins.
    const Case cases[] = {
        {"first in table order, not in file order", {"zero", "one", "two", "three", "four", "five"},
         "user@site five three\n", 3},
        {"none", {"a", "b"}, "xyz", -1},
        {"one text inside another", {"needles", "eed"}, "a needle", 1},
        {"a suffix of a failed run", {"abcd", "bcx"}, "abcx", 1},
        {"restart inside a failed run", {"abc"}, "ababc", 0},
        {"across a block boundary", {"needle"}, boundary, 0},
        {"duplicate texts: the first counts", {"x", "dup", "dup"}, "dup", 1},
        {"empty texts are never found", {"", "b", ""}, "abc", 1},
        {"only empty texts", {"", ""}, "abc", -1},
        {"case counts", {"ABC"}, "abc", -1},
        {"longer than the file", {"abcd"}, "abc", -1},
        {"empty file", {"a"}, "", -1},
        {"every byte value in the texts", {"absent", everyByte}, "." + everyByte, 1},
        {"binary bytes", {std::string("\xFF\x00", 2), std::string("\x1A", 1)}, std::string("\x00\x1A\xFF\x00", 4), 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.Path("c" + std::to_string(n++));
        twtest::WriteFile(path, c.content);
        for (size_t rows : {size_t{0}, tw::TCookieMatcher::kDenseEntries}) {
            const tw::TCookieMatcher matcher(c.texts, rows);
            EXPECT_EQ(matcher.FindInFile(path), c.want) << c.name << ", rows for " << rows;
            EXPECT_EQ(matcher.FindInText(c.content), c.want) << c.name << ", rows for " << rows;
        }
        EXPECT_EQ(PlainSearch(c.texts, path), c.want) << c.name << " (the plain search)";
    }
}

TEST(CookieMatcher, PumpsAfterEachBlock) {
    twtest::TempDir dir;
    // Two full blocks of 1024 bytes and one byte more make three blocks. Neither text occurs, so
    // the search has to read to the end.
    twtest::WriteFile(dir.Path("f"), std::string(2049, 'x'));
    int pumps = 0;
    const tw::TCookieMatcher matcher({"y", "z"});
    EXPECT_EQ(matcher.FindInFile(dir.Path("f"), [&] { ++pumps; }), -1);
    EXPECT_EQ(pumps, 3) << "once per block, however many texts";
}

TEST(CookieMatcher, UnreadableFile) {
    twtest::TempDir dir;
    EXPECT_THROW(tw::TCookieMatcher({"x"}).FindInFile(dir.Path("missing")), tw::Failure);
    EXPECT_THROW(tw::TCookieMatcher({""}).FindInFile(dir.Path("missing")), tw::Failure)
        << "the plain search opens the file for an empty text too";
    EXPECT_EQ(tw::TCookieMatcher(std::vector<std::string>{}).FindInFile(dir.Path("missing")), -1) << "no texts: nothing opened";
}

// Random texts over a small alphabet, so they overlap, nest and repeat,
// and random files long enough to cross block boundaries.
TEST(CookieMatcher, AnswersAsThePlainSearchOnRandomInputs) {
    twtest::TempDir dir;
    // A fixed seed gives the same rounds on each run, so the round number in a failure leads back
    // to its input.
    std::mt19937 random(20240611);
    auto text = [&](size_t length, int letters) {
        std::string s(length, 'a');
        for (char& c : s) c = static_cast<char>('a' + random() % static_cast<unsigned>(letters));
        return s;
    };
    const std::string path = dir.Path("cookie.txt");
    int matched = 0;
    for (int round = 0; round < 400; ++round) {
        const int letters = 2 + static_cast<int>(random() % 4);
        // From 0 to 39 texts of 0 to 8 letters each, so empty lists and empty texts can turn up
        // too.
        std::vector<std::string> texts(random() % 40);
        for (std::string& t : texts) t = text(random() % 9, letters);
        // One round in ten gets 900 to 3299 bytes, which is up to four blocks; the others stay
        // below 200 bytes.
        const size_t length = round % 10 == 0 ? 900 + random() % 2400 : random() % 200;
        // The file may use one letter more than the texts do, which breaks off partial matches.
        const std::string content = text(length, letters + static_cast<int>(random() % 2));
        twtest::WriteFile(path, content);
        const int want = PlainSearch(texts, path);
        // Rows for the root alone, for some of the nodes, for all of them.
        for (size_t rows : {size_t{0}, size_t{64}, tw::TCookieMatcher::kDenseEntries}) {
            const tw::TCookieMatcher matcher(texts, rows);
            ASSERT_EQ(matcher.FindInFile(path), want) << "round " << round << ", rows for " << rows;
            ASSERT_EQ(matcher.FindInText(content), want) << "round " << round << ", rows for " << rows;
        }
        matched += want >= 0;
    }
    EXPECT_GT(matched, 100) << "the inputs exercise matches";
    EXPECT_LT(matched, 390) << "and misses";
}

}  // namespace
