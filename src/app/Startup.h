#pragma once
// What the window and the command line do before they work, with no
// window: the files a kill cut short settled, the database loaded, the
// exclusions read, and the report's heading as far as the program and its
// database make it. The window runs the load inside the splash's work with
// its message pump; the command line runs it without.

#include "base/MessagePump.h"
#include "engine/ScanReport.h"
#include "refdb/ReferenceDatabase.h"

#include <string>

namespace tw {

class TExclusions;

class TStartup {
public:
    // programDir: with its trailing backslash.
    explicit TStartup(std::string programDir) : programDir_(std::move(programDir)) {}

    // A write of a kept file (the settings, the quarantine's index, the
    // exclusions) that a kill cut short leaves its half-written staging
    // file beside it, and where the system has no MoveFileEx perhaps the
    // old file under another name; the file itself is whole. keptFiles:
    // those are settled first, by the window, which is their one writer (a
    // run from the command line beside it must not take a staging file the
    // window is writing). Then the database and its signature: an install a
    // kill cut short is finished or undone, so the pair read is one pair.
    void SettleFiles(bool keptFiles) const;

    // Reads the database with the program's key into database, and what
    // the load found into report; a failure travels up as
    // LoadReferenceDatabase's does.
    void LoadDatabase(ReferenceDatabase& database, LoadReport& report, const MessagePump& pump = {}) const;

    // The user's exclusions, as the window last wrote them.
    void ReadExclusions(TExclusions& exclusions) const;

    // The heading of a scan started at when: its time and the program's
    // version; DescribeDatabase adds the database in use.
    TReportHeading Heading(double when) const;
    void DescribeDatabase(TReportHeading& heading, const ReferenceDatabase& database) const;

private:
    std::string programDir_;
};

}  // namespace tw
