// What the program takes for its own arguments in the whole command line
// it was started with, as each kind of starter writes that line.
#include "base/CommandWords.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandWords, TheArgumentsFollowTheProgramsNameUnlessTheLineHoldsNone) {
    struct Case {
        const char* name;
        const char* line;
        const char* arguments;
    };
    const Case cases[] = {
        {"quoted name with blanks", "\"C:\\Program Files\\Tarnwick\\Tarnwick.exe\" /scan /full", "/scan /full"},
        {"plain name", "Tarnwick.exe /update", "/update"},
        {"plain name, tabs and blanks after it", "Tarnwick.exe \t  /check", "/check"},
        {"name alone", "\"C:\\Tarnwick\\Tarnwick.exe\"", ""},
        {"name and blanks", "Tarnwick.exe   ", ""},
        {"a quote that never closes", "\"C:\\Tarnwick\\Tarnwick.exe /scan", ""},
        // A starter that gives only the arguments (Wine's task scheduler):
        // the first switch is no program name.
        {"arguments only", "/scan /report \"C:\\My Folder\\ScheduledScan.txt\"",
         "/scan /report \"C:\\My Folder\\ScheduledScan.txt\""},
        {"arguments only, after blanks", "  /scan", "/scan"},
        {"nothing", "", ""},
        {"blanks", "   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tw::ArgumentsOfCommandLine(c.line), c.arguments) << c.name;
}

}  // namespace
