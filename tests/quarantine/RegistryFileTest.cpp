// The REGEDIT4 text a quarantined registry key is kept in: what each kind
// of value looks like, that every tree reads back byte for byte, and that
// a file changed by someone else is refused rather than half understood.
#include "quarantine/RegistryFile.h"
#include "quarantine/RegistryTreeSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tw::TRegKeyNode;
using tw::TRegValue;
using twtest::Bytes;
using twtest::Value;

// The first key of nearly every tree here. The format accepts only keys at or below the first one,
// so further keys are built by adding to this path.
const std::string kKey = "HKEY_CLASSES_ROOT\\CLSID\\{0C0FFEE0-1234-5678-9ABC-DEF012345678}";

// A file of one key holding one value.
std::string OneValueFile(const std::string& valueLines) {
    // The value lines must bring their own line ends. The one added here makes the blank line that
    // closes the key.
    return "REGEDIT4\r\n\r\n[" + kKey + "]\r\n" + valueLines + "\r\n";
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. After a failed parse the list comes back empty, so the caller's comparison fails as
// well.
std::vector<TRegKeyNode> RoundTrip(const std::vector<TRegKeyNode>& keys) {
    const std::string text = tw::FormatRegistryFile(keys);
    EXPECT_FALSE(text.empty());
    std::vector<TRegKeyNode> back;
    std::string error;
    EXPECT_TRUE(tw::ParseRegistryFile(text, back, error)) << error << "\n" << text;
    return back;
}

TEST(RegistryFile, EachKindOfValueIsWrittenAsTheEditorWritesItAndReadsBackTheSame) {
    struct Case { const char* what; TRegValue value; const char* line; };
    // Byte counts include the terminator: "default value" is 13 letters and a NUL, so 14. Text is
    // quoted only if it ends in exactly one NUL and holds no other NUL or line break, and anything
    // else of type 1 goes as hex(1). A dword needs exactly four bytes, lowest first, so 01 02 03
    // fe becomes fe030201, while three bytes go as hex(4).
    const Case cases[] = {
        {"default text", Value("", 1, Bytes("default value", 14)), "@=\"default value\""},
        {"quotes and backslashes", Value("Name", 1, Bytes("a \"q\" \\ b", 10)), "\"Name\"=\"a \\\"q\\\" \\\\ b\""},
        {"name with quote, backslash, =", Value("a\"b\\c=d", 1, Bytes("x", 2)), "\"a\\\"b\\\\c=d\"=\"x\""},
        {"empty text with its terminator", Value("E", 1, Bytes("", 1)), "\"E\"=\"\""},
        {"REG_SZ of no bytes at all", Value("E", 1, ""), "\"E\"=hex(1):"},
        {"text in the code page", Value("T", 1, Bytes("\xe9t\xe9\t!", 6)), "\"T\"=\"\xe9t\xe9\t!\""},
        {"REG_SZ without terminator", Value("T", 1, Bytes("abc", 3)), "\"T\"=hex(1):61,62,63"},
        {"REG_SZ with a NUL inside", Value("T", 1, Bytes("a\0b", 4)), "\"T\"=hex(1):61,00,62,00"},
        {"REG_SZ with two terminators", Value("T", 1, Bytes("a\0", 3)), "\"T\"=hex(1):61,00,00"},
        {"REG_SZ with a line break", Value("T", 1, Bytes("a\r\nb", 5)), "\"T\"=hex(1):61,0d,0a,62,00"},
        {"REG_EXPAND_SZ", Value("P", 2, Bytes("%W%", 4)), "\"P\"=hex(2):25,57,25,00"},
        {"REG_MULTI_SZ", Value("L", 7, Bytes("a\0b\0", 5)), "\"L\"=hex(7):61,00,62,00,00"},
        {"REG_BINARY", Value("B", 3, Bytes("\x01\x02\xff", 3)), "\"B\"=hex:01,02,ff"},
        {"empty REG_BINARY", Value("B", 3, ""), "\"B\"=hex:"},
        {"REG_DWORD", Value("D", 4, Bytes("\x2a\0\0\0", 4)), "\"D\"=dword:0000002a"},
        {"REG_DWORD high byte", Value("D", 4, Bytes("\x01\x02\x03\xfe", 4)), "\"D\"=dword:fe030201"},
        {"REG_DWORD of three bytes", Value("D", 4, Bytes("\1\2\3", 3)), "\"D\"=hex(4):01,02,03"},
        {"REG_QWORD", Value("Q", 11, Bytes("\1\0\0\0\0\0\0\x80", 8)), "\"Q\"=hex(b):01,00,00,00,00,00,00,80"},
        {"REG_NONE", Value("N", 0, ""), "\"N\"=hex(0):"},
        {"odd type number", Value("O", 0x12345678, "\x7f"), "\"O\"=hex(12345678):7f"},
        {"largest type number", Value("O", 0xffffffff, "\x01"), "\"O\"=hex(ffffffff):01"},
        {"default binary", Value("", 3, "\x05"), "@=hex:05"},
    };
    for (const Case& c : cases) {
        const std::vector<TRegKeyNode> keys{{kKey, {c.value}}};
        // The exact text is checked besides the round trip, because a writer and a reader sharing
        // the same mistake would still agree with each other.
        EXPECT_EQ(tw::FormatRegistryFile(keys), OneValueFile(std::string(c.line) + "\r\n")) << c.what;
        EXPECT_EQ(RoundTrip(keys), keys) << c.what;
    }
}

TEST(RegistryFile, ATreeIsWrittenParentFirstWithABlankLineAfterEachKey) {
    // Each parent stands before its children, which the format requires. The key named Empty has
    // no values and must still come back as a key of its own.
    const std::vector<TRegKeyNode> keys{
        {kKey, {Value("", 1, Bytes("Pest", 5))}},
        {kKey + "\\InprocServer32", {Value("", 1, Bytes("p.dll", 6)), Value("ThreadingModel", 1, Bytes("Both", 5))}},
        {kKey + "\\InprocServer32\\Empty", {}},
        {kKey + "\\OnlyDefault", {Value("", 4, Bytes("\1\0\0\0", 4))}},
    };
    const std::string text = tw::FormatRegistryFile(keys);
    EXPECT_EQ(text,
              "REGEDIT4\r\n\r\n"
              "[" + kKey + "]\r\n@=\"Pest\"\r\n\r\n"
              "[" + kKey + "\\InprocServer32]\r\n@=\"p.dll\"\r\n\"ThreadingModel\"=\"Both\"\r\n\r\n"
              "[" + kKey + "\\InprocServer32\\Empty]\r\n\r\n"
              "[" + kKey + "\\OnlyDefault]\r\n@=dword:00000001\r\n\r\n");
    EXPECT_EQ(RoundTrip(keys), keys);
}

TEST(RegistryFile, LongHexWrapsWithinEightyColumnsAndReadsBack) {
    std::string blob;
    // 300 bytes run through each byte value once and then start over at 0, so the wrapped text
    // carries every value and is far too long for one line.
    for (int i = 0; i < 300; ++i) blob += static_cast<char>(i);
    // A value line is a quote, the name, "=hex:" (name + 7 columns) and
    // then three columns a byte.
    struct Case { const char* what; std::string name; };
    // With 69 letters the start takes 76 columns, one byte and its comma reach 79 and the
    // backslash makes 80. With 70 letters the same would reach 81, so the break comes before the
    // first byte.
    const Case cases[] = {
        {"short name", "Blob"},
        {"room for one byte and the backslash, to column 80", std::string(69, 'n')},
        {"no room for a byte: a break right after the colon", std::string(70, 'n')},
        {"a name longer than the line", std::string(90, 'n')},
    };
    for (const Case& c : cases) {
        const std::vector<TRegKeyNode> keys{{kKey, {Value(c.name, 3, blob)}}};
        const std::string text = tw::FormatRegistryFile(keys);
        size_t start = text.find("\r\n\"") + 2, lines = 0;
        // Starts at the first line that opens with a quote, which is the value line, and walks to
        // the blank line closing the key, where end equals start.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos && end > start; start = end + 2) {
            const std::string line = text.substr(start, end - start);
            // Only the first line may pass column 80, and only if it carries no data, since a long
            // name cannot be broken. A continued line must keep to 80 and be indented by exactly
            // two blanks.
            if (lines == 0)
                EXPECT_TRUE(line.size() <= 80 || line.substr(line.size() - 2) == ":\\") << c.what << ": " << line;
            else
                EXPECT_TRUE(line.size() <= 80 && line.rfind("  ", 0) == 0 && line[2] != ' ') << c.what << ": " << line;
            ++lines;
        }
        // Guards against a loop that saw too little. A continued line of 80 columns has room for
        // about 25 bytes at three columns each, so 300 bytes need at least 12 lines.
        EXPECT_GT(lines, 10u) << c.what;
        EXPECT_EQ(RoundTrip(keys), keys) << c.what;
    }
    // The loop above would accept an earlier break too. These two searches pin the place: after
    // byte 00 with 69 letters, and before it with 70.
    const std::string exact = tw::FormatRegistryFile({{kKey, {Value(std::string(69, 'n'), 3, blob)}}});
    EXPECT_NE(exact.find("=hex:00,\\\r\n  01,"), std::string::npos);
    const std::string after = tw::FormatRegistryFile({{kKey, {Value(std::string(70, 'n'), 3, blob)}}});
    EXPECT_NE(after.find("=hex:\\\r\n  00,"), std::string::npos);
}

TEST(RegistryFile, TextTooLongForOneLineGoesAsHexOfTheSameBytes) {
    // "Long"="..." takes nine columns besides the text.
    const size_t fits = tw::kMaxRegistryLineLength - 9;
    struct Case { size_t length; const char* start; };
    // One letter more than fits turns the value from quoted text into hex, where 78 is the letter
    // x. Hex can be continued over several lines and quoted text cannot.
    const Case cases[] = {{fits, "\"Long\"=\"xx"}, {fits + 1, "\"Long\"=hex(1):78,78,"}};
    for (const Case& c : cases) {
        // The terminator is part of the value but is not written in the quoted form, so it does
        // not count towards the line.
        const std::vector<TRegKeyNode> keys{{kKey, {Value("Long", 1, std::string(c.length, 'x') + '\0')}}};
        EXPECT_NE(tw::FormatRegistryFile(keys).find(c.start), std::string::npos) << c.length;
        EXPECT_EQ(RoundTrip(keys), keys) << c.length;
    }
}

TEST(RegistryFile, TreesTheTextCannotCarryExactlyAreNotWritten) {
    struct Case { const char* what; std::vector<TRegKeyNode> keys; };
    const std::string tooLong(tw::kMaxRegistryValueLength + 1, 'x');
    // Roots must be spelled exactly and have a key below them, while duplicates are found without
    // regard to case, as the registry treats names. The default flag and an empty name must go
    // together, so either one without the other is turned down.
    const Case cases[] = {
        {"no key", {}},
        {"a root alone", {{"HKEY_CLASSES_ROOT", {}}}},
        {"another root", {{"HKEY_USERS\\S-1", {}}}},
        {"a root's name in other letters", {{"hkey_classes_root\\CLSID", {}}}},
        {"an empty key name", {{"HKEY_CLASSES_ROOT\\CLSID\\\\x", {}}}},
        {"a trailing backslash", {{"HKEY_CLASSES_ROOT\\CLSID\\", {}}}},
        {"..", {{"HKEY_CLASSES_ROOT\\CLSID\\..\\x", {}}}},
        {"a line break in a key name", {{"HKEY_CLASSES_ROOT\\CLSID\\a\r\n[b", {}}}},
        {"a key name too long", {{"HKEY_CLASSES_ROOT\\" + std::string(tw::kMaxRegistryKeyNameLength + 1, 'k'), {}}}},
        {"a key not below the first", {{kKey, {}}, {"HKEY_CURRENT_USER\\Software\\Run", {}}}},
        {"a key before its parent", {{kKey, {}}, {kKey + "\\a\\b", {}}, {kKey + "\\a", {}}}},
        {"a key twice, in other letters", {{kKey, {}}, {kKey + "\\a", {}}, {kKey + "\\A", {}}}},
        {"a value named twice, in other letters", {{kKey, {Value("n", 3, ""), Value("N", 3, "")}}}},
        {"two default values", {{kKey, {Value("", 3, ""), Value("", 1, "")}}}},
        {"a named default", {{kKey, {TRegValue{"n", true, 3, ""}}}}},
        {"a nameless value that is not the default", {{kKey, {TRegValue{"", false, 3, ""}}}}},
        {"a line feed in a value name", {{kKey, {Value("a\nb", 3, "")}}}},
        {"a NUL in a value name", {{kKey, {Value(Bytes("a\0b", 3), 3, "")}}}},
        {"a value too long", {{kKey, {Value("big", 3, tooLong)}}}},
        {"a path too long for its line",
         {{[] {
               // Grows by a backslash and 200 letters at a time until the path alone is longer
               // than a line may be, as a key line cannot be wrapped.
               std::string path = "HKEY_CLASSES_ROOT";
               while (path.size() <= tw::kMaxRegistryLineLength) path += "\\" + std::string(200, 'k');
               return path;
           }(),
           {}}}},
    };
    for (const Case& c : cases) {
        // An empty text is how the writer says no. A caller has to check for it before relying on
        // the copy, because no partial text is returned.
        EXPECT_EQ(tw::FormatRegistryFile(c.keys), "") << c.what;
    }
}

TEST(RegistryFile, WhatTheEditorMayWriteOtherwiseReadsAsTheSameValue) {
    struct Case { const char* what; const char* lines; TRegValue value; };
    // The reader takes more forms than the writer produces, so text that was read and written
    // again may differ while the value stays the same. For example, hex(1):61,00 reads as the text
    // "a" with its terminator, which the writer would put in quotes.
    const Case cases[] = {
        {"upper-case hex", "\"B\"=hex:0A,fF\r\n", Value("B", 3, "\x0a\xff")},
        {"upper-case dword", "\"D\"=dword:0000002A\r\n", Value("D", 4, Bytes("\x2a\0\0\0", 4))},
        {"hex(1) of plain text", "\"T\"=hex(1):61,00\r\n", Value("T", 1, Bytes("a", 2))},
        {"hex(3) for binary", "\"B\"=hex(3):01\r\n", Value("B", 3, "\x01")},
        {"a type with leading zeros", "\"Q\"=hex(0000000b):01\r\n", Value("Q", 11, "\x01")},
        {"a break after the colon", "\"B\"=hex:\\\r\n  01,02\r\n", Value("B", 3, "\x01\x02")},
        {"a continued line indented by one blank", "\"B\"=hex:01,\\\r\n 02\r\n", Value("B", 3, "\x01\x02")},
        {"a continued line indented by four", "\"B\"=hex:01,\\\r\n    02\r\n", Value("B", 3, "\x01\x02")},
    };
    for (const Case& c : cases) {
        std::vector<TRegKeyNode> keys;
        std::string error;
        ASSERT_TRUE(tw::ParseRegistryFile(OneValueFile(c.lines), keys, error)) << c.what << ": " << error;
        EXPECT_EQ(keys, (std::vector<TRegKeyNode>{{kKey, {c.value}}})) << c.what;
    }
    // Blank lines between keys, and none at the end of the file.
    std::vector<TRegKeyNode> keys;
    std::string error;
    // The key follows the header directly here, and the first key has no values. It must still be
    // returned, ahead of its child.
    EXPECT_TRUE(tw::ParseRegistryFile("REGEDIT4\r\n[" + kKey + "]\r\n\r\n\r\n[" + kKey + "\\a]\r\n@=\"x\"\r\n",
                                      keys, error))
        << error;
    EXPECT_EQ(keys, (std::vector<TRegKeyNode>{{kKey, {}}, {kKey + "\\a", {Value("", 1, Bytes("x", 2))}}}));
}

TEST(RegistryFile, AnythingMalformedIsRefusedWhole) {
    // Ends with the key still open, so whatever a case appends is read as the next line of that
    // key.
    const std::string head = "REGEDIT4\r\n\r\n[" + kKey + "]\r\n";
    struct Case { const char* what; std::string text; };
    // Each text departs from the written form in one place, and nothing is skipped or repaired.
    // The text with a NUL needs its length of 10 spelled out, because a plain literal would end at
    // the NUL. For the overlong line, "a"="" takes 6 columns, so the bound less 5 letters gives
    // one column too many.
    const Case cases[] = {
        {"nothing", ""},
        {"no key", "REGEDIT4\r\n\r\n"},
        {"the later editor's header", "Windows Registry Editor Version 5.00\r\n\r\n[" + kKey + "]\r\n"},
        {"a header in other letters", "regedit4\r\n\r\n[" + kKey + "]\r\n"},
        {"line feeds alone", "REGEDIT4\n\n[" + kKey + "]\n"},
        {"a carriage return alone", head + "\"a\"=\"x\ry\"\r\n"},
        {"a NUL", head + Bytes("\"a\"=\"x\0\"\r\n", 10)},
        {"no line end at the end", head + "\"a\"=\"x\""},
        {"a value before any key", "REGEDIT4\r\n\r\n\"a\"=\"x\"\r\n"},
        {"a value after the blank line that ends a key", head + "\r\n\"a\"=\"x\"\r\n"},
        {"a key line without ]", head + "[" + kKey + "\\a\r\n"},
        {"a key to delete", "REGEDIT4\r\n\r\n[-" + kKey + "]\r\n"},
        {"a comment", head + "; saved\r\n"},
        {"a blank before a value", head + " \"a\"=\"x\"\r\n"},
        {"a key outside the first", head + "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"},
        {"a named default", head + "\"\"=\"x\"\r\n"},
        {"a value named twice", head + "\"a\"=\"x\"\r\n\"A\"=\"y\"\r\n"},
        {"a name without =", head + "\"a\"\"x\"\r\n"},
        {"an unended name", head + "\"a=\"x\r\n"},
        {"an unended text", head + "\"a\"=\"x\r\n"},
        {"more after the text", head + "\"a\"=\"x\" \r\n"},
        {"an escape the editor does not write", head + "\"a\"=\"x\\ny\"\r\n"},
        {"a backslash ending the text", head + "\"a\"=\"x\\\"\r\n"},
        {"data of no known form", head + "\"a\"=x\r\n"},
        {"a short dword", head + "\"a\"=dword:2a\r\n"},
        {"a long dword", head + "\"a\"=dword:000000002a\r\n"},
        {"a dword that is not hex", head + "\"a\"=dword:0000002g\r\n"},
        {"hex of one digit a byte", head + "\"a\"=hex:1,2\r\n"},
        {"hex of three digits", head + "\"a\"=hex:012\r\n"},
        {"hex with blanks", head + "\"a\"=hex:01, 02\r\n"},
        {"a trailing comma", head + "\"a\"=hex:01,\r\n"},
        {"a byte split across lines", head + "\"a\"=hex:01,0\\\r\n  2\r\n"},
        {"a break without a comma", head + "\"a\"=hex:01\\\r\n  02\r\n"},
        {"a break and nothing after", head + "\"a\"=hex:01,\\\r\n"},
        {"a break and a blank line", head + "\"a\"=hex:01,\\\r\n\r\n"},
        {"a continued line not indented", head + "\"a\"=hex:01,\\\r\n02\r\n"},
        {"a continued line of blanks", head + "\"a\"=hex:01,\\\r\n  \r\n"},
        {"a type of nine digits", head + "\"a\"=hex(100000000):01\r\n"},
        {"a type of no digits", head + "\"a\"=hex():01\r\n"},
        {"a type not in hex", head + "\"a\"=hex(x):01\r\n"},
        {"a type without its colon", head + "\"a\"=hex(1)01\r\n"},
        {"a line one over the bound", head + "\"a\"=\"" + std::string(tw::kMaxRegistryLineLength - 5, 'x') + "\"\r\n"},
        {"a value one byte over the bound",
         [&] {
             std::string text = head + "\"a\"=hex:";
             // Runs to the bound inclusive, which makes one byte too many. A break after each 20
             // bytes keeps the lines short, so that the line length is not what gets the text
             // refused.
             for (size_t i = 0; i <= tw::kMaxRegistryValueLength; ++i) text += i % 20 == 19 ? "00,\\\r\n  " : "00,";
             // Turns the last comma into the line end. This relies on the last byte not being the
             // twentieth of its line, where the text would end in the indent of a new line
             // instead.
             text.replace(text.size() - 1, 1, "\r\n");
             return text;
         }()},
        {"a file one byte over the bound",
         [&] {
             std::string text = head;
             const std::string line = "\"v\"=hex:" + std::string(70, '0') + "\r\n";
             while (text.size() <= tw::kMaxRegistryFileLength) text += "\"" + std::to_string(text.size()) + line;
             return text;
         }()},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a refusal leaves the caller's list as it was, without
        // even the keys read before the bad line.
        std::vector<TRegKeyNode> keys{{"untouched", {}}};
        std::string error;
        EXPECT_FALSE(tw::ParseRegistryFile(c.text, keys, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(keys.size(), 1u) << c.what;
        EXPECT_EQ(keys[0].path, "untouched") << c.what;
    }
}

TEST(RegistryFile, AnErrorNamesItsLine) {
    std::vector<TRegKeyNode> keys;
    std::string error;
    EXPECT_FALSE(tw::ParseRegistryFile("REGEDIT4\r\n\r\n[" + kKey + "]\r\n\"a\"=\"x\"\r\n\"b\"=hex:0\r\n", keys, error));
    EXPECT_EQ(error.rfind("line 5:", 0), 0u) << error;
}

TEST(RegistryFile, ValuesOfTheLargestSizeReadBack) {
    // The limits are inclusive: names and data of exactly the largest length pass, where one more
    // is refused in the tests above. The text value reaches the same limit with its terminator
    // counted, hence one letter fewer.
    const std::vector<TRegKeyNode> keys{
        {kKey,
         {Value(std::string(tw::kMaxRegistryValueNameLength, 'n'), 3, std::string(tw::kMaxRegistryValueLength, '\x5a')),
          Value("t", 1, std::string(tw::kMaxRegistryValueLength - 1, 'x') + '\0')}},
        {kKey + "\\" + std::string(tw::kMaxRegistryKeyNameLength, 'k'), {}}};
    EXPECT_EQ(RoundTrip(keys), keys);
}

TEST(RegistryFile, KeysAtOrBelowAnother) {
    struct Case { const char* path; bool below; };
    // Sharing the first letters is not enough. The longer path must go on with a backslash right
    // after the shorter one, which is what tells {X}\InprocServer32 from {X}Y. The relation runs
    // one way, so the parent CLSID is not below its own subkey.
    const Case cases[] = {
        {"HKEY_CLASSES_ROOT\\CLSID\\{X}", true},
        {"HKEY_CLASSES_ROOT\\clsid\\{x}", true},  // the registry ignores the case of names
        {"HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32", true},
        {"HKEY_CLASSES_ROOT\\CLSID\\{X}Y", false},  // a sibling sharing the name's start
        {"HKEY_CLASSES_ROOT\\CLSID", false},
        {"HKEY_CURRENT_USER\\CLSID\\{X}", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::IsAtOrBelowKey(c.path, "HKEY_CLASSES_ROOT\\CLSID\\{X}"), c.below) << c.path;
}

}  // namespace
