// The hosts file: what each line maps and which lines a user must see, the
// line ends and blanks real files have, and the bounds that keep a huge or
// damaged file from costing more than a blocking list does.
#include "check/HostsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tw::THostsAddressKind;
using tw::THostsEntryKind;
using namespace std::string_literals;

TEST(HostsFile, EachLineIsReadAndJudged) {
    struct Case {
        const char* what;
        // A std::string and not a pointer, because one case has NULs in it. The s suffix on its
        // literal makes both NULs count towards the length of 20; through a const char* the line
        // would end after 0.0.0.0.
        std::string line;
        THostsEntryKind kind;
        const char* address;
        THostsAddressKind addressKind;
        // In the order and the letters of the line: LocalHost keeps its capitals.
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"localhost", "127.0.0.1 localhost", THostsEntryKind::Local, "127.0.0.1", THostsAddressKind::IPv4, {"localhost"}},
        {"localhost in capitals, IPv6", "::1 LocalHost", THostsEntryKind::Local, "::1", THostsAddressKind::IPv6, {"LocalHost"}},
        {"localhost sent elsewhere is no redirect", "198.51.100.2 localhost", THostsEntryKind::Local, "198.51.100.2",
         THostsAddressKind::IPv4, {"localhost"}},
        {"a search site redirected", "203.0.113.7 www.search.example", THostsEntryKind::Redirect, "203.0.113.7",
         THostsAddressKind::IPv4, {"www.search.example"}},
        {"a redirect behind localhost", "203.0.113.7 localhost update.example", THostsEntryKind::Redirect,
         "203.0.113.7", THostsAddressKind::IPv4, {"localhost", "update.example"}},
        {"an IPv6 redirect", "2001:db8::1 update.example", THostsEntryKind::Redirect, "2001:db8::1",
         THostsAddressKind::IPv6, {"update.example"}},
        {"a block to 0.0.0.0", "0.0.0.0 ads.example track.example", THostsEntryKind::Block, "0.0.0.0",
         THostsAddressKind::IPv4, {"ads.example", "track.example"}},
        {"a block to 127.0.0.1", "127.0.0.1 ads.example", THostsEntryKind::Block, "127.0.0.1", THostsAddressKind::IPv4,
         {"ads.example"}},
        {"a block to ::1", "::1 ads.example", THostsEntryKind::Block, "::1", THostsAddressKind::IPv6, {"ads.example"}},
        {"a block to ::", ":: ads.example", THostsEntryKind::Block, "::", THostsAddressKind::IPv6, {"ads.example"}},
        // Only the usual writing is this machine; another is not ours to guess.
        {"loopback written otherwise", "127.000.000.001 ads.example", THostsEntryKind::Redirect, "127.000.000.001",
         THostsAddressKind::IPv4, {"ads.example"}},
        {"an address and no name", "203.0.113.7", THostsEntryKind::Malformed, "203.0.113.7", THostsAddressKind::IPv4, {}},
        {"an address and a comment", "203.0.113.7 # the router", THostsEntryKind::Malformed, "203.0.113.7",
         THostsAddressKind::IPv4, {}},
        {"a name where the address goes", "www.example 203.0.113.7", THostsEntryKind::Malformed, "www.example",
         THostsAddressKind::None, {"203.0.113.7"}},
        {"a quad out of range", "256.0.0.1 a.example", THostsEntryKind::Malformed, "256.0.0.1", THostsAddressKind::None,
         {"a.example"}},
        {"tabs and a comment after the names", "\t0.0.0.0\tads.example\t# ads", THostsEntryKind::Block, "0.0.0.0",
         THostsAddressKind::IPv4, {"ads.example"}},
        {"a comment with no blank before it", "0.0.0.0 ads.example#ads", THostsEntryKind::Block, "0.0.0.0",
         THostsAddressKind::IPv4, {"ads.example"}},
        {"a NUL between the fields", "0.0.0.0\0ads.example\0"s, THostsEntryKind::Block, "0.0.0.0",
         THostsAddressKind::IPv4, {"ads.example"}},
        {"a lone CR between the fields", "203.0.113.7\rsite.example", THostsEntryKind::Redirect, "203.0.113.7",
         THostsAddressKind::IPv4, {"site.example"}},
    };
    for (const Case& c : cases) {
        const tw::THostsFile file = tw::ReadHostsFile(c.line);
        // Fatal, since the next line takes the first entry and an empty list has none.
        ASSERT_EQ(file.entries.size(), 1u) << c.what;
        const tw::THostsEntry& entry = file.entries[0];
        EXPECT_FALSE(file.cut) << c.what;
        EXPECT_EQ(entry.line, 1u) << c.what;
        EXPECT_EQ(entry.kind, c.kind) << c.what;
        EXPECT_EQ(entry.address, c.address) << c.what;
        EXPECT_EQ(entry.addressKind, c.addressKind) << c.what;
        EXPECT_EQ(entry.names, c.names) << c.what;
        // The whole line, with its tabs, comment and closing NUL, although address and names are
        // stored without them.
        EXPECT_EQ(entry.text, c.line) << c.what;
    }
}

TEST(HostsFile, LinesAreCountedAndKeptAsStored) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<size_t> lines;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"empty", "", {}, {}},
        {"comments and blank lines only", "# hosts\r\n\r\n   \r\n\t# indented\r\n", {}, {}},
        {"blanks and NULs only", std::string(100, '\0') + "\n \0\t\r\n"s, {}, {}},
        {"CR LF", "# c\r\n127.0.0.1 localhost\r\n\r\n0.0.0.0 a.example\r\n", {2, 4}, {"127.0.0.1 localhost", "0.0.0.0 a.example"}},
        {"LF and no last line end", "127.0.0.1 localhost\n\n0.0.0.0 a.example", {1, 3},
         {"127.0.0.1 localhost", "0.0.0.0 a.example"}},
        {"blanks and the comment kept in the text", "  0.0.0.0  a.example  # ads\n", {1}, {"  0.0.0.0  a.example  # ads"}},
        {"a CR before CR LF stays", "0.0.0.0 a.example\r\r\n", {1}, {"0.0.0.0 a.example\r"}},
    };
    for (const Case& c : cases) {
        const tw::THostsFile file = tw::ReadHostsFile(c.bytes);
        EXPECT_FALSE(file.cut) << c.what;
        std::vector<size_t> lines;
        std::vector<std::string> texts;
        // Both columns are gathered first and compared whole, so a missing or surplus entry fails
        // without an index running past the end.
        for (const tw::THostsEntry& entry : file.entries) {
            lines.push_back(entry.line);
            texts.push_back(entry.text);
        }
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(texts, c.texts) << c.what;
    }
}

// Reserves the full size first, so the large inputs of the bounds test are not copied again and
// again as they grow.
std::string Repeated(const std::string& line, size_t times) {
    std::string text;
    text.reserve(line.size() * times);
    for (size_t i = 0; i < times; ++i) text += line;
    return text;
}

// A line of 0.0.0.0 and so many one-letter names.
std::string ManyNames(size_t names) { return "0.0.0.0" + Repeated(" a", names) + "\n"; }

// The bounds work in two ways. A line that is too long costs just itself: it becomes one Malformed
// entry, or nothing if it is a comment, and cut stays false. Too many entries, too many names or
// too long a file end the reading, keep what was read so far and set cut.
TEST(HostsFile, BoundsCutAndSaySo) {
    // The names cases need 2000 to divide kMaxHostsNames without remainder, or one more name would
    // not cross the bound. A line of that many names has 7 + 2 * 2000 = 4007 characters and must
    // fit kMaxHostsLineLength, or it would be judged Malformed.
    const size_t line = tw::kMaxHostsLineLength, namesPerLine = 2000;
    // The 12 makes the length come out exactly: 1 for the #, kMaxHostsFileLength - 12 for the
    // filling, and 11 for the two line ends and the nine characters of the entry. The entry comes
    // last, so it is found only if the reading gets that far.
    const std::string fileOfBound = "#" + std::string(tw::kMaxHostsFileLength - 12, 'x') + "\n0.0.0.0 a\n";
    struct Case {
        const char* what;
        std::string bytes;
        size_t entries;
        bool cut;
        // Has no meaning where no entry is expected; the loop goes on to the next case before it
        // looks.
        THostsEntryKind firstKind;
    };
    const Case cases[] = {
        {"a line of exactly the bound", "0.0.0.0 a" + std::string(line - 9, ' '), 1, false, THostsEntryKind::Block},
        {"a line one over the bound", "0.0.0.0 a" + std::string(line - 8, ' '), 1, false, THostsEntryKind::Malformed},
        // An address past a long run of blanks would otherwise vanish.
        {"an entry after blanks past the bound", std::string(line, ' ') + "203.0.113.7 a.example", 1, false,
         THostsEntryKind::Malformed},
        {"a long comment", "# " + std::string(10 * line, 'x') + "\n0.0.0.0 a\n", 1, false, THostsEntryKind::Block},
        {"entries: exactly the bound", Repeated("0.0.0.0 a\n", tw::kMaxHostsEntries), tw::kMaxHostsEntries, false,
         THostsEntryKind::Block},
        {"entries: one over", Repeated("0.0.0.0 a\n", tw::kMaxHostsEntries + 1), tw::kMaxHostsEntries, true,
         THostsEntryKind::Block},
        {"names: exactly the bound", Repeated(ManyNames(namesPerLine), tw::kMaxHostsNames / namesPerLine),
         tw::kMaxHostsNames / namesPerLine, false, THostsEntryKind::Block},
        {"names: one over", Repeated(ManyNames(namesPerLine), tw::kMaxHostsNames / namesPerLine) + "0.0.0.0 a\n",
         tw::kMaxHostsNames / namesPerLine, true, THostsEntryKind::Block},
        {"file: exactly the bound", fileOfBound, 1, false, THostsEntryKind::Block},
        {"file: one over", fileOfBound + "x", 1, true, THostsEntryKind::Block},
        {"50 MB of NULs", std::string(50 * 1024 * 1024, '\0'), 0, true, THostsEntryKind::Block},
    };
    for (const Case& c : cases) {
        const tw::THostsFile file = tw::ReadHostsFile(c.bytes);
        EXPECT_EQ(file.entries.size(), c.entries) << c.what;
        EXPECT_EQ(file.cut, c.cut) << c.what;
        if (file.entries.empty()) continue;
        EXPECT_EQ(file.entries[0].kind, c.firstKind) << c.what;
        // Holds for lines over the bound too: their entry keeps a shortened text.
        EXPECT_LE(file.entries[0].text.size(), line) << c.what;
    }
}

TEST(HostsFile, AddressesAreClassifiedAsWritten) {
    struct Case {
        const char* text;
        bool ipv4;
        bool ipv6;
    };
    const Case cases[] = {
        {"0.0.0.0", true, false},         {"255.255.255.255", true, false}, {"256.1.1.1", false, false},
        {"1.2.3", false, false},          {"1.2.3.4.5", false, false},      {"1..3.4", false, false},
        {"1234.1.1.1", false, false},     {"1.2.3.4 ", false, false},       {"", false, false},
        {"::", false, true},              {"::1", false, true},             {"fe80::1:2", false, true},
        {"1:2:3:4:5:6:7:8", false, true}, {"1:2:3:4:5:6:7", false, false},  {"1:2:3:4:5:6:7:8:9", false, false},
        {"1::2::3", false, false},        {"1:::2", false, false},          {":1", false, false},
        {"1:", false, false},             {"12345::", false, false},        {"1:2:3:4:5:6:7::", false, true},
        {"1:2:3:4:5:6:7:8::", false, false}, {"::ffff:192.0.2.1", false, true}, {"::ffff:192.0.2", false, false},
        {"1:2:3:4:5:6:1.2.3.4", false, true}, {"::1.2.3.4:5", false, false}, {"g::1", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tw::IsIPv4Address(c.text), c.ipv4) << c.text;
        EXPECT_EQ(tw::IsIPv6Address(c.text), c.ipv6) << c.text;
    }
}

// The check's reading keeps exactly the redirects of the whole reading,
// lines and all, however the other lines are written.
TEST(HostsFile, RedirectsOnlyKeepsTheWholeReadingsRedirects) {
    const std::string text =
        "# comment\r\n127.0.0.1 localhost\r\n0.0.0.0 ads.example\r\n10.1.2.3 search.example # note\r\n"
        "::1 localhost ip6-localhost\r\n127.0.0.1\r\n0.0.0.0 a b c\n  \t 192.0.2.7\tupdate.example other.example\n"
        "127.0.0.2 local.example\r\nnot-an-address name\r\n:: blocked.example\r\n1.2.3.4 last.example";
    const tw::THostsFile whole = tw::ReadHostsFile(text), redirects = tw::ReadHostsRedirects(text);
    std::vector<std::string> expected, got;
    for (const tw::THostsEntry& e : whole.entries)
        if (e.kind == tw::THostsEntryKind::Redirect) expected.push_back(std::to_string(e.line) + " " + e.text);
    for (const tw::THostsEntry& e : redirects.entries) {
        EXPECT_EQ(e.kind, tw::THostsEntryKind::Redirect) << e.text;
        got.push_back(std::to_string(e.line) + " " + e.text);
    }
    EXPECT_EQ(got, expected);
    // The comparison alone would pass if both readings lost the same lines; the fixed count rules
    // that out.
    EXPECT_EQ(got.size(), 4u);
}

}  // namespace
