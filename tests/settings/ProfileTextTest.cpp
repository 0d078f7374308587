/*
 * Checks the reading and writing of one section's keys in the text of an INI file, held in strings
 * with no file behind them. The write test compares the whole resulting text byte for byte; the
 * read test asks for several keys in one call. Both hold to the same rule: only the first section
 * of the name and the first line of a key count, whatever their case and the blanks around them.
 */
#include "settings/ProfileText.h"

#include <gtest/gtest.h>

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

TEST(ProfileText, WritesAsTheProfileWriterDoes) {
    // The order here is the order in which missing keys are added. A key that is found gets its
    // line written anew in this spelling, so " FORMVERSION = -1" becomes "FormVersion=0". A
    // replaced line keeps the line end it has, while an added one ends in CR LF even in a text
    // with LF alone.
    const Keys two = {{"FormVersion", "0"}, {"chkMinimize_Checked", "False"}};
    const std::string longLine = "Homepage_Text=" + std::string(300, 'p');
    struct Case { const char* name; std::string text; std::string want; };
    const Case cases[] = {
        {"no file", "", "[Settings]\r\nFormVersion=0\r\nchkMinimize_Checked=False\r\n"},
        {"no such section", "[General]\r\nTotalScans=1",
         "[General]\r\nTotalScans=1\r\n[Settings]\r\nFormVersion=0\r\nchkMinimize_Checked=False\r\n"},
        {"both keys in place, any case and blanks",
         "[Settings]\r\nx=1\r\n FORMVERSION = -1\r\nchkminimize_checked=True\r\n",
         "[Settings]\r\nx=1\r\nFormVersion=0\r\nchkMinimize_Checked=False\r\n"},
        {"a missing key after the last line, before blank lines and the next section",
         "[Settings]\r\nFormVersion=-1\r\n\r\n[General]\r\nchkMinimize_Checked=True\r\n",
         "[Settings]\r\nFormVersion=0\r\nchkMinimize_Checked=False\r\n\r\n[General]\r\nchkMinimize_Checked=True\r\n"},
        {"only the first line of a key and the first section of the name",
         "[ settings ]\r\nFormVersion=5\r\nFormVersion=6\r\n[Settings]\r\nchkMinimize_Checked=True\r\n",
         "[ settings ]\r\nFormVersion=0\r\nFormVersion=6\r\nchkMinimize_Checked=False\r\n[Settings]\r\n"
         "chkMinimize_Checked=True\r\n"},
        {"other lines byte for byte, long ones whole, LF alone kept",
         "; note\n[Settings]\nno equals\n" + longLine + "\nFormVersion=1\n",
         "; note\n[Settings]\nno equals\n" + longLine + "\nFormVersion=0\nchkMinimize_Checked=False\r\n"},
        {"a last line without its end", "[Settings]\r\nFormVersion=3",
         "[Settings]\r\nFormVersion=0\r\nchkMinimize_Checked=False\r\n"},
        {"nothing added, the end left as it was", "[Settings]\r\nchkMinimize_Checked=1\r\nFormVersion=3",
         "[Settings]\r\nchkMinimize_Checked=False\r\nFormVersion=0"},
        {"a '[' inside a line is no header", "[Settings]\r\nx=[General]\r\n  [General]\r\n",
         "[Settings]\r\nx=[General]\r\nFormVersion=0\r\nchkMinimize_Checked=False\r\n  [General]\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::WriteProfileKeys(c.text, "Settings", two), c.want) << c.name;
}

TEST(ProfileText, ReadsAsTheProfileReaderDoes) {
    // Key A stands in [General] and twice in [ SETTINGS ], so reading "1" shows that the right
    // section and its first line were taken.
    const std::string text = "[General]\r\nA=general\r\n[ SETTINGS ]\r\n a = 1 \r\nA=second\r\n"
                             "Quoted=\"\"two\"\"\r\nSingle='x'\r\nMixed=\"y'\r\nBare\r\nLong=" +
                             std::string(3000, 'L') + "\r\n[Settings]\r\nLater=no\r\n";
    struct Case { const char* key; std::optional<std::string> want; };
    const Case cases[] = {
        {"A", "1"},                        // trimmed, any case; the first line of the key
        {"Quoted", "\"two\""},             // one pair of quotation marks taken off
        {"Single", "x"},
        {"Mixed", "\"y'"},                 // marks that do not match stay
        {"Bare", ""},                      // a line without '=' holds the key, empty
        {"Long", std::string(2047, 'L')},  // read up to 2047 characters
        {"Later", std::nullopt},           // only the first section of the name counts
        {"Missing", std::nullopt},
    };
    std::vector<std::string> keys;
    for (const Case& c : cases) keys.push_back(c.key);
    const auto values = tw::ReadProfileKeys(text, "Settings", keys);
    // The values come back in the order of the keys, one for each; a missing key gives an empty
    // optional, while "Bare" gives an empty string.
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(values[i], cases[i].want) << keys[i];
}

}  // namespace
