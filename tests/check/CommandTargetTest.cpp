// The file an autostart entry's command line starts, on a small file
// system of its own.
#include "check/CommandTarget.h"

#include "base/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Runs ParseCommandTarget on command lines against a made-up set of files, so the results do not
// depend on the machine. TFakeSystem answers the parser's questions about files and variables and
// counts the ones about files. The first test compares file, arguments, state and the way the file
// was found, which How turns into a few words. The second uses that count to hold the parser to a
// limit on very long or odd lines, and checks the exact point where it stops trying.
const char* const kFiles[] = {
    "C:\\Program Files\\A\\a.exe",         "C:\\Program Files\\B\\b.dll",
    "C:\\PROGRA~1\\A\\a.exe",              "C:\\Windows\\explorer.exe",
    "C:\\Windows\\system32\\notepad.exe",  "C:\\Windows\\system32\\rundll32.exe",
    "C:\\Windows\\system32\\regsvr32.exe", "C:\\Windows\\system32\\shell32.dll",
    "C:\\Windows\\system32\\drivers\\x.sys",
};

struct TFakeSystem {
    std::set<std::string> files;  // upper-cased: names compare without case
    // Counts the questions about files, found or not. Each row makes its own system, so the count
    // starts at zero.
    int asked = 0;

    explicit TFakeSystem(const char* extra = nullptr) {
        for (const char* file : kFiles) files.insert(tw::UpperCaseAscii(file));
        if (extra) files.insert(tw::UpperCaseAscii(extra));
    }
    // The isFile callback keeps a pointer to this object, so the context must not be used after
    // the system is gone. The tests pass it straight into the parser while the system is still in
    // scope.
    tw::TTargetContext Context() {
        tw::TTargetContext context;
        // The comma counts the question first and then gives the answer of the lookup.
        context.isFile = [this](const std::string& path) { return ++asked, files.count(tw::UpperCaseAscii(path)) > 0; };
        // An unknown name gives no value, while EMPTY gives a value with nothing in it. The parser
        // has to treat the two alike: both rows in the table stay Unresolved and name the
        // variable.
        context.expand = [](std::string_view name) -> std::optional<std::string> {
            static const std::map<std::string, std::string> values = {
                {"SYSTEMROOT", "C:\\Windows"}, {"PROGRAMFILES", "C:\\Program Files"}, {"EMPTY", ""}};
            const auto it = values.find(tw::UpperCaseAscii(name));
            return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        // Searched in this order. The second folder ends in a backslash and the first does not, so
        // the row for explorer also shows that joining puts exactly one between folder and name.
        context.searchFolders = {"C:\\Windows\\system32", "C:\\Windows\\"};
        return context;
    }
};

// How the file was found, in words: quoted, unclosed, searched, short,
// by:<loader's name>, var:<variable>.
std::string How(const tw::TCommandTarget& t) {
    // Joins the words in the fixed order of the calls below, so a row can compare them as one
    // string. An empty result means a path found as written, with nothing special about it.
    std::string how;
    const auto add = [&](bool on, const std::string& word) { if (on) how += (how.empty() ? "" : " ") + word; };
    add(t.quoted, "quoted");
    add(t.unclosedQuote, "unclosed");
    add(t.searched, "searched");
    add(t.shortName, "short");
    add(!t.loader.empty(), "by:" + std::string(tw::FileNamePart(t.loader)));
    add(!t.variable.empty(), "var:" + t.variable);
    return how;
}

using State = tw::TTargetState;

TEST(CommandTarget, Table) {
    struct Case {
        const char* name;
        std::string line;
        const char* extraFile;  // a file the row adds to the file system
        const char* file;
        const char* arguments;
        State state;
        const char* how;
    };
    // Missing means a full path with no file behind it; Unresolved means no full path could be
    // made, as for nosuch.exe. For rundll32 and regsvr32 the target is the DLL, so quoted and
    // searched speak of the DLL and not of the loader: rundll32 with a quoted path gives "quoted
    // by:rundll32.exe" though the loader itself was a bare name. With no DLL after it, the loader
    // is the target. In the row with a NUL the count of 24 keeps the NUL and what follows it in
    // the line.
    const Case cases[] = {
        {"blank", " \t ", nullptr, "", "", State::Empty, ""},
        {"quoted, blanks around", "  \"C:\\Program Files\\A\\a.exe\" /x  ", nullptr, "C:\\Program Files\\A\\a.exe", "/x",
         State::Found, "quoted"},
        {"quote never closes", "\"C:\\Program Files\\A\\a.exe /x", nullptr, "C:\\Program Files\\A\\a.exe /x", "",
         State::Missing, "quoted unclosed"},
        {"unquoted with blanks", "C:\\Program Files\\A\\a.exe -x", nullptr, "C:\\Program Files\\A\\a.exe", "-x",
         State::Found, ""},
        // The system's own rule: the shortest prefix that is a file runs.
        {"shorter prefix wins", "C:\\Program Files\\A\\a.exe -x", "C:\\Program.exe", "C:\\Program.exe",
         "Files\\A\\a.exe -x", State::Found, ""},
        {".exe added", "C:\\Program Files\\A\\a -x", nullptr, "C:\\Program Files\\A\\a.exe", "-x", State::Found, ""},
        {"missing", "C:\\Gone\\x.exe /y", nullptr, "C:\\Gone\\x.exe", "/y", State::Missing, ""},
        {"tab separates", "notepad.exe\t/p", nullptr, "C:\\Windows\\system32\\notepad.exe", "/p", State::Found,
         "searched"},
        {"bare name, second folder", "explorer", nullptr, "C:\\Windows\\explorer.exe", "", State::Found, "searched"},
        {"bare name nowhere", "nosuch.exe /q", nullptr, "nosuch.exe", "/q", State::Unresolved, ""},
        {"rundll32 DLL,Entry", "rundll32.exe shell32.dll,Control_RunDLL desk.cpl", nullptr,
         "C:\\Windows\\system32\\shell32.dll", "Control_RunDLL desk.cpl", State::Found, "searched by:rundll32.exe"},
        {"rundll32 \"DLL\" without .dll", "rundll32 \"C:\\Program Files\\B\\b\",Start", nullptr,
         "C:\\Program Files\\B\\b.dll", "Start", State::Found, "quoted by:rundll32.exe"},
        {"rundll32 unquoted DLL with blanks", "C:\\Windows\\system32\\rundll32.exe C:\\Program Files\\B\\b.dll,Start",
         nullptr, "C:\\Program Files\\B\\b.dll", "Start", State::Found, "by:rundll32.exe"},
        {"rundll32 missing DLL", "rundll32 gone,Run", nullptr, "gone.dll", "Run", State::Unresolved,
         "by:rundll32.exe"},
        {"rundll32 alone", "rundll32.exe", nullptr, "C:\\Windows\\system32\\rundll32.exe", "", State::Found,
         "searched"},
        {"regsvr32 switches", "regsvr32 /s /u /i:\"x y\" \"C:\\Program Files\\B\\b.dll\"", nullptr,
         "C:\\Program Files\\B\\b.dll", "/s /u /i:\"x y\"", State::Found, "quoted by:regsvr32.exe"},
        {"regsvr32 bare DLL", "regsvr32.exe /s shell32", nullptr, "C:\\Windows\\system32\\shell32.dll", "/s",
         State::Found, "searched by:regsvr32.exe"},
        {"variable", "%SystemRoot%\\system32\\notepad.exe /p", nullptr, "C:\\Windows\\system32\\notepad.exe", "/p",
         State::Found, ""},
        // Expanded before the line is split: the value's blank is a break too.
        {"variable with a blank", "%ProgramFiles%\\A\\a.exe", "C:\\Program.exe", "C:\\Program.exe", "Files\\A\\a.exe",
         State::Found, ""},
        {"unknown variable", "%NOSUCH%\\a.exe /x", nullptr, "%NOSUCH%\\a.exe", "/x", State::Unresolved, "var:NOSUCH"},
        {"empty variable", "\"%EMPTY%\\a.exe\"", nullptr, "%EMPTY%\\a.exe", "", State::Unresolved,
         "quoted var:EMPTY"},
        {"unknown variable in the arguments", "notepad %NOSUCH%", nullptr, "C:\\Windows\\system32\\notepad.exe",
         "%NOSUCH%", State::Found, "searched"},
        {"lone percent", "notepad 50%", nullptr, "C:\\Windows\\system32\\notepad.exe", "50%", State::Found,
         "searched"},
        {"short name", "C:\\PROGRA~1\\A\\a.exe", nullptr, "C:\\PROGRA~1\\A\\a.exe", "", State::Found, "short"},
        {"\\??\\ form", "\\??\\C:\\Windows\\system32\\drivers\\x.sys", nullptr, "C:\\Windows\\system32\\drivers\\x.sys",
         "", State::Found, ""},
        {"\\SystemRoot\\ form", "\\SystemRoot\\System32\\drivers\\x.sys", nullptr,
         "C:\\Windows\\System32\\drivers\\x.sys", "", State::Found, ""},
        {"relative to the Windows folder", "system32\\drivers\\x.sys", nullptr,
         "C:\\Windows\\system32\\drivers\\x.sys", "", State::Found, ""},
        {"relative to the drive's current folder", "C:a.exe", nullptr, "C:a.exe", "", State::Unresolved, ""},
        {"ends at a NUL", std::string("notepad.exe\0C:\\evil.exe", 24), nullptr, "C:\\Windows\\system32\\notepad.exe",
         "", State::Found, "searched"},
    };
    // The row's name is added to each comparison, so a failure tells which row it was and the loop
    // goes on to the rest.
    for (const Case& c : cases) {
        TFakeSystem system(c.extraFile);
        const tw::TCommandTarget t = tw::ParseCommandTarget(c.line, system.Context());
        EXPECT_EQ(t.file, c.file) << c.name;
        EXPECT_EQ(t.arguments, c.arguments) << c.name;
        EXPECT_EQ(t.state, c.state) << c.name;
        EXPECT_EQ(How(t), c.how) << c.name;
    }
}

// The line is outside data: its size and shape bound the work.
TEST(CommandTarget, Bounds) {
    struct Case {
        const char* name;
        std::string line;
    };
    std::string words = "C:\\x";
    while (words.size() < 20000) words += " x";
    // Each row strains another part of the parser: many possible prefixes, a long run of blanks,
    // sheer length, a quote with no end, and characters that each look like the start of a
    // variable or the end of a DLL's name.
    const Case cases[] = {
        {"thousands of words", words},
        {"thousands of blanks", "C:\\x" + std::string(20000, ' ') + "y"},
        {"longer than examined", "C:\\" + std::string(3 * tw::kMaxCommandLineLength, 'a')},
        {"unclosed quote, long", "\"" + std::string(3 * tw::kMaxCommandLineLength, ' ')},
        {"percents", std::string(3 * tw::kMaxCommandLineLength, '%')},
        {"rundll32 and commas", "rundll32 " + std::string(20000, ',')},
    };
    for (const Case& c : cases) {
        TFakeSystem system;
        const tw::TCommandTarget t = tw::ParseCommandTarget(c.line, system.Context());
        // The 4 leaves room for an ending such as .exe or .dll added to a name already at the
        // limit.
        EXPECT_LE(t.file.size(), tw::kMaxCommandLineLength + 4) << c.name;
        // Each prefix is a full path, tried as written and with ".exe".
        EXPECT_LE(system.asked, 2 * (tw::kMaxPrefixesTried + 1) + 8) << c.name;
    }
    // The last prefix tried finds its file; one word further is never asked.
    std::string last = "C:\\a";
    // Builds a path whose blanks make it exactly the last prefix tried. Were the limit 3, it would
    // be "C:\a a a", whose prefixes are "C:\a", "C:\a a" and the whole, the third. One more " a"
    // makes the file the fourth, so it is not found though it exists.
    for (int i = 1; i < tw::kMaxPrefixesTried; ++i) last += " a";
    const std::pair<std::string, State> limits[] = {{last, State::Found}, {last + " a", State::Missing}};
    for (const auto& [file, state] : limits) {
        TFakeSystem system(file.c_str());
        // The " b" after the path makes it a true prefix of the line, so it is found by counting
        // prefixes and not as the whole line.
        EXPECT_EQ(tw::ParseCommandTarget(file + " b", system.Context()).state, state) << file.size();
    }
}

}  // namespace
