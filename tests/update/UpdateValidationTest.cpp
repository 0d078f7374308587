// Which downloaded bytes may become Reference.dat.
#include "update/UpdateValidation.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Enciphers small INI texts and asks IsUsableReferenceData whether the bytes would serve as a
// database under kKey. The rows go from bytes that do not decipher to sections the loader reads
// but finds nothing usable in.
const tw::TCipherKey kKey{1234, 5678, 9012};
// Differs from kKey by one in the last number alone, so a key that is nearly right must be refused
// too.
const tw::TCipherKey kOtherKey{1234, 5678, 9013};

std::string Encipher(const std::string& plain, const tw::TCipherKey& key = kKey) {
    return twtest::Enciphered(plain, key);
}

TEST(UpdateValidation, WhatIsUsable) {
    const std::string files = "[Files]\r\nTestPest.exe=Test pest\r\n";
    struct Case { const char* name; std::string data; bool usable; };
    // In the last row the literal is split after \x1A because a hex escape takes every hex digit
    // that follows, and the a of a.exe would be read as part of it. In the row before it the first
    // [Files] is empty, and the entry under the second does not count.
    const Case cases[] = {
        {"a database", Encipher(files), true},
        {"enciphered with another key", Encipher(files, kOtherKey), false},
        {"empty", "", false},
        {"an author forgot to encipher it", files, false},
        {"only a section the loader never reads", Encipher("[Settings]\r\nx=1\r\n"), false},
        {"entries outside any section", Encipher("TestPest.exe=Test pest\r\n"), false},
        // Any one signature a lookup can find will do, in a section of any
        // letter case; sections without entries, or with checksums alone,
        // give the program nothing.
        {"files", Encipher("[files]\r\na.exe=A\r\n"), true},
        {"oTHERkILL", Encipher("[oTHERkILL]\r\nx.exe=x\r\n"), true},
        {"cookies", Encipher("[Header]\r\nv=1\r\n[cookies]\r\nad=x\r\n"), true},
        {"Registry", Encipher("[Registry]\r\n{k}=K"), true},
        {"sections without entries", Encipher("[Files]\r\n[Registry]\r\n[Cookies]\r\n"), false},
        {"entries without '='", Encipher("[Files]\r\na.exe\r\nb.exe\r\n"), false},
        {"checksums alone", Encipher("[CHECKSUMS]\r\nTestPest.exe=1,2\r\n"), false},
        {"entries only in a second Files", Encipher("[Files]\r\n[Other]\r\n[Files]\r\na.exe=A\r\n"), false},
        {"the entry cut off by 0x1A", Encipher("[Files]\r\n\x1A" "a.exe=A\r\n"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::IsUsableReferenceData(c.data, kKey), c.usable) << c.name;
}

}  // namespace
