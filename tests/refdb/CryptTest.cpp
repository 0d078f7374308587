/*
 * Checks the cipher that works on buffers and files: each byte is XORed with the high byte of a
 * running 16-bit key, and the next key is made from the plain byte and the old key's low byte.
 * Encipher and Decipher wrap the buffer calls for the tests, which cover results worked out by
 * hand, round trips, the use of the key record and refused lengths. The last two tests work on
 * real files, one for the file calls and one for temporary file names.
 */
#include "refdb/Crypt.h"

#include "base/Failure.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using tw::TCipherKey;

// The output size is passed as well, since the call returns false when the two lengths differ.
std::string Encipher(const std::string& plain, const TCipherKey& key) {
    std::string out(plain.size(), '\0');
    EXPECT_TRUE(tw::EncipherBuffer(plain.data(), plain.size(), out.data(), key, out.size()));
    return out;
}

std::string Decipher(const std::string& data, const TCipherKey& key) {
    std::string out(data.size(), '\0');
    EXPECT_TRUE(tw::DecipherBuffer(data.data(), data.size(), out.data(), key, out.size()));
    return out;
}

const TCipherKey kKey{46877, 12979, 27361};

TEST(Crypt, KnownAnswers) {
    struct Case { const char* name; TCipherKey key; std::string plain, cipher; };
    // The wrapping case also pins the cut of the sum to one byte: with 0x140 in place of 0x40 the
    // next key would be 0xFEBF, and the second byte 0xBC instead of 0xBD.
    const Case cases[] = {
        // K: 0x1234 -> (0x41+0x34)*3+5 = 0x0164 -> (0x42+0x64)*3+5 = 0x01F7
        {"small key", {3, 5, 0x1234}, "ABC", "\x53\x43\x42"},
        // every step wraps modulo 65536: (0x41+0xFF)&0xFF = 0x40; 0x40*0xFFFF+0xFFFF -> 0xFFBF
        {"wrapping key", {0xFFFF, 0xFFFF, 0xFFFF}, "AB", "\xBE\xBD"},
        {"one byte is XOR with StartKey's high byte", {1, 2, 0xA500}, "\x0F", "\xAA"},
        {"empty", {1, 2, 3}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encipher(c.plain, c.key), c.cipher) << c.name;
        EXPECT_EQ(Decipher(c.cipher, c.key), c.plain) << c.name;
    }
}

TEST(Crypt, RoundTripsAnyBytes) {
    std::mt19937 rng(1);
    std::string big(70000, '\0');
    for (char& c : big) c = static_cast<char>(rng());
    // The length is given because a string made from the bare literal would end at its first NUL
    // and be empty.
    const std::string inputs[] = {std::string("\x00\x1A\xFF\x1A\x00", 5), "x", big};
    for (const std::string& plain : inputs) {
        const std::string data = Encipher(plain, kKey);
        EXPECT_EQ(data.size(), plain.size());
        EXPECT_EQ(Decipher(data, kKey), plain);
    }
}

TEST(Crypt, KeyRecordIsNotChangedAndEveryWordMatters) {
    const std::string data = Encipher("[Files]\r\nx.exe=Pest\r\n", kKey);
    TCipherKey key = kKey;
    const std::string first = Decipher(data, key);
    // A second call with the same record must start from StartKey again, so the running key may
    // not be written back.
    EXPECT_EQ(Decipher(data, key), first);
    EXPECT_EQ(key.Multiplier, kKey.Multiplier);
    EXPECT_EQ(key.StartKey, kKey.StartKey);

    // Each key differs from kKey in one word. 27361 and 27362 share the high byte 0x6A, so even
    // with the last key the first byte comes out right and the difference shows only further on.
    const TCipherKey others[] = {{46879, 12979, 27361}, {46877, 12980, 27361}, {46877, 12979, 27362}};
    for (const TCipherKey& other : others) {
        std::string out(data.size(), '\0');
        EXPECT_TRUE(tw::DecipherBuffer(data.data(), data.size(), out.data(), other, out.size()));
        EXPECT_NE(out, first);
    }
}

TEST(Crypt, DifferentLengthsLeaveTargetUntouched) {
    const char source[4] = {1, 2, 3, 4};
    char target[3] = {'a', 'b', 'c'};
    EXPECT_FALSE(tw::DecipherBuffer(source, 4, target, kKey, 3));
    EXPECT_FALSE(tw::EncipherBuffer(source, 4, target, kKey, 3));
    // The array has no terminating NUL, so the length is needed.
    EXPECT_EQ(std::string(target, 3), "abc");
}

TEST(Crypt, CipherFile) {
    twtest::TempDir dir;
    twtest::WriteFile(dir.Path("empty"), "");
    EXPECT_TRUE(tw::DecipherFile(dir.Path("empty"), dir.Path("empty.out"), kKey));
    EXPECT_EQ(twtest::ReadFile(dir.Path("empty.out")), "");

    twtest::WriteFile(dir.Path("plain"), "[Files]\r\n");
    EXPECT_TRUE(tw::CipherFile(dir.Path("plain"), dir.Path("data"), kKey, true));
    EXPECT_TRUE(tw::DecipherFile(dir.Path("data"), dir.Path("back"), kKey));
    EXPECT_EQ(twtest::ReadFile(dir.Path("back")), "[Files]\r\n");

    try {
        tw::DecipherFile(dir.Path("missing"), dir.Path("never"), kKey);
        ADD_FAILURE() << "a missing source must fail";
    } catch (const tw::Failure& e) {
        // rfind from position 0 finds only a match at the start, so this compares the beginning of
        // the message and leaves the rest open.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + dir.Path("missing") + "\". ", 0), 0u)
            << e.what();
    }
    EXPECT_FALSE(twtest::fs::exists(dir.Path("never")));
}

TEST(Crypt, CreateTempFileNameMakesTwoEmptyFiles) {
    const std::string a = tw::CreateTempFileName();
    const std::string b = tw::CreateTempFileName();
    EXPECT_NE(a, b);
    for (const std::string& p : {a, b}) {
        EXPECT_TRUE(twtest::fs::is_regular_file(p)) << p;
        EXPECT_EQ(twtest::fs::file_size(p), 0u);
        EXPECT_EQ(twtest::fs::path(p).filename().string().rfind("abc", 0), 0u) << p;
        // The files are made outside any TempDir, so the test has to remove them itself.
        twtest::fs::remove(p);
    }
}

}  // namespace
