/*
 * Parses the switches into a TCommandLine and carries out its action without a window, ending in
 * one exit code. ParseCommandLine only looks at the words; RunCommandLine acts on the result and
 * turns an update's outcome into a line and a code through Report. The scan and the check share
 * one order: settle the files, load the database, read the exclusions, build the recognizer, run,
 * repair if asked, write the file if asked. The repair stands before the writing so that its
 * results are in the file.
 */
#include "app/CommandLine.h"

#include "app/Startup.h"
#include "base/CommandWords.h"
#include "base/Failure.h"
#include "base/Locale.h"
#include "base/Text.h"
#include "check/CheckFix.h"
#include "check/SystemCheck.h"
#include "engine/Exclusions.h"
#include "engine/ProcessImages.h"
#include "engine/ScanEngine.h"
#include "engine/ScanReport.h"
#include "history/History.h"
#include "ini/BigIniFile.h"
#include "quarantine/Repair.h"
#include "refdb/Crypt.h"
#include "refdb/ReferenceDatabase.h"
#include "settings/FormStorage.h"
#include "settings/Settings.h"
#include "settings/StoredValues.h"
#include "update/DatabaseInstall.h"
#include "update/Download.h"
#include "update/ProxySettings.h"
#include "sys/OptionalEntry.h"

#include <windows.h>

#include <optional>

namespace tw {

namespace {

// The console of whoever started the program: a GUI program has none of
// its own, but its output may be redirected, or it may borrow its parent's
// console (Windows XP on; earlier systems print nothing).
void Say(const std::string& line) {
    // A redirected handle is used as it is. Without one the parent's console is borrowed, and a
    // step that fails ends the call silently, so a missing console never affects the exit code.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        using AttachConsoleFn = BOOL(WINAPI*)(DWORD);
        // Looked up at run time because a direct import would keep the program from starting on a
        // Windows without AttachConsole.
        auto attach = SystemEntry<AttachConsoleFn>(GetModuleHandleA("kernel32.dll"), "AttachConsole");
        if (!attach || !attach(static_cast<DWORD>(-1))) return;
        out = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE) return;
    }
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The engine's host with no window: nothing to draw, nobody to let run.
class TQuietHost : public TScanEngineHost {};

// The options the window stored, as far as a scan needs them, read as
// the window reads them; the controls' defaults where nothing readable is
// stored.
void ReadScanOptions(const std::string& programDir, bool& quarantineFirst, bool& deepRegistry) {
    // The defaults go in first; a stored text replaces one only if it parses as a boolean, so text
    // that does not parse leaves the option on.
    quarantineFirst = deepRegistry = true;
    TFormStorage stored;
    stored.FileName = programDir + kSettingsFileName;
    if (const auto v = ParseStoredBool(stored.StoredText(kQuarantineOptionKey).value_or(""))) quarantineFirst = *v;
    if (const auto v = ParseStoredBool(stored.StoredText(kDeepScanOptionKey).value_or(""))) deepRegistry = *v;
}

// Runs one scan from load to exit code. The heading is filled in step by step and read by
// writeReport, so anything the report should show has to be in it before that call.
int RunScanCommand(const TCommandLine& command, const std::string& programDir) {
    const TStartup startup(programDir);
    TReportHeading heading = startup.Heading(NowDateTime());
    heading.request.kind = command.complete ? ScanKind::Complete : ScanKind::Smart;
    bool quarantineFirst = true;
    ReadScanOptions(programDir, quarantineFirst, heading.request.deepRegistry);

    // Why the report asked for could not be written; nothing when it was,
    // or when none was asked for.
    const auto writeReport = [&](const std::vector<TFinding>& findings,
                                 const std::vector<TFate>& fates) -> std::optional<std::string> {
        if (command.file.empty()) return std::nullopt;
        // A failure to write comes back as text instead of an exception, because both callers
        // still have to announce the scan's own outcome along with it.
        try {
            SaveScanReport(command.file, RenderScanReport(heading, findings, fates));
            return std::nullopt;
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };

    // A scan from the command line is most often a scheduled one that
    // nobody watched: its outcome line is kept in the history too.
    const auto tell = [&](const std::string& line) {
        Say("Tarnwick: " + line);
        RecordHistory(programDir, history::kScan, line);
    };

    // The window is the one writer of the kept files: only the install a
    // kill cut short is settled here.
    startup.SettleFiles(false);
    ReferenceDatabase database;
    try {
        LoadReport loaded;
        startup.LoadDatabase(database, loaded);
        // A load can finish without throwing and still leave nothing usable; throwing here sends
        // that case through the same handler as a failed load.
        if (const std::optional<std::string> why = UnusableReason(loaded, database)) throw Failure(*why);
    } catch (const std::exception& e) {
        heading.failure = std::string("the reference data file could not be used: ") + e.what();
        const std::optional<std::string> notWritten = writeReport({}, {});
        tell(heading.failure + (notWritten ? " The report was NOT written either. " + *notWritten : ""));
        return 2;
    }
    startup.DescribeDatabase(heading, database);

    TExclusions exclusions(programDir + kExclusionsFileName);
    startup.ReadExclusions(exclusions);
    const TRecognizer recognizer(database, &exclusions);
    TQuietHost host;
    TScanEngine engine(recognizer, programDir, host);
    engine.Run(heading.request);
    // Copied only after Run, when the counts are final; writeReport sees them because it captured
    // the heading by reference.
    heading.objectsScanned = engine.Counters().ObjectsScanned;
    heading.notWalked = engine.Counters().NotWalked;
    heading.firstNotWalked = engine.FirstNotWalked();
    const std::vector<TFinding>& findings = engine.Findings();

    // Stays empty without /repair, with nothing found, or when the repair throws. A report that
    // was asked for is written in each case, and the exit code does not depend on the fates.
    std::vector<TFate> fates;
    if (command.repair && !findings.empty()) {
        // The statistics stay the window's: it keeps them in memory and
        // writes them when it closes, over whatever a run beside it wrote.
        TStatistics unkept;
        TQuarantineStore store(programDir);
        try {
            fates = RepairFindings(store, unkept, findings, quarantineFirst, TerminateByPath).fates;
        } catch (const std::exception& e) {
            Say(std::string("Tarnwick: the repair stopped. ") + e.what());
        }
    }
    const std::string found = FormatCount(static_cast<long long>(findings.size())) + " object(s) found";
    if (const std::optional<std::string> notWritten = writeReport(findings, fates)) {
        // What was asked for did not happen, whatever the scan found.
        tell(found + "; the report was NOT written to " + command.file + ". " + *notWritten);
        return 2;
    }
    tell(found + (command.file.empty() ? std::string(".") : "; the report is in " + command.file + "."));
    // The code reflects what was found, not what is left: three findings that were all repaired
    // still give 1.
    return findings.empty() ? 0 : 1;
}

// Unlike a scan, the check goes on without a usable database, since the entries can still be
// listed. The reason is kept in failure, and it turns the exit code into 2 only after any fix and
// log are done.
int RunCheckCommand(const TCommandLine& command, const std::string& programDir) {
    const TStartup startup(programDir);
    TReportHeading report = startup.Heading(NowDateTime());
    TCheckLogHeading heading;
    heading.when = report.when;
    heading.programVersion = report.programVersion;
    startup.SettleFiles(false);
    ReferenceDatabase database;
    std::string failure;
    try {
        LoadReport loaded;
        startup.LoadDatabase(database, loaded);
        if (loaded.outcome != LoadReport::Outcome::Loaded) throw Failure(loaded.refStatus);
        startup.DescribeDatabase(report, database);
        heading.databaseText = DatabaseLine(report);
    } catch (const std::exception& e) {
        // Listed all the same, without what only the database knows.
        failure = std::string("the reference data file could not be used: ") + e.what();
        heading.databaseText = kNoDatabaseLine;
    }
    TCheckBaseline baseline(programDir + kBaselineFileName);
    baseline.Load();
    heading.baselineText = baseline.Exists() ? "Baseline: " + baseline.Path() : "Baseline: none saved";
    TExclusions exclusions(programDir + kExclusionsFileName);
    startup.ReadExclusions(exclusions);
    const TRecognizer recognizer(database, &exclusions);
    TCheckHost host;
    TSystemCheck check(recognizer, &baseline, host, &exclusions);
    std::vector<TCheckEntry> entries = check.Run();

    size_t flagged = 0, fixedCount = 0;
    std::vector<size_t> pests;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Counted before any fix, so an entry fixed further down still makes the exit code 1.
        if (IsFlagged(entries[i])) ++flagged;
        if (entries[i].verdict == TCheckVerdict::KnownPest) pests.push_back(i);
    }
    if (command.repair && !pests.empty()) {
        std::vector<TCheckEntry> chosen;
        for (const size_t i : pests) chosen.push_back(entries[i]);
        TQuarantineStore store(programDir);
        try {
            const std::vector<TCheckFixResult> results = FixCheckEntries(store, chosen);
            // The results run parallel to pests: with pests {2, 5}, results[1] belongs to
            // entries[5]. The second bound covers a result list shorter than the request.
            for (size_t k = 0; k < pests.size() && k < results.size(); ++k) {
                if (results[k] == TCheckFixResult::Fixed) ++fixedCount;
                std::string& note = entries[pests[k]].note;
                // The result goes in front of an existing note: a result text "Fixed" and a note
                // "new" become "Fixed. new".
                note = std::string(CheckFixResultText(results[k])) + (note.empty() ? "" : ". " + note);
            }
        } catch (const std::exception& e) {
            Say(std::string("Tarnwick: the fix stopped. ") + e.what());
        }
    }
    // Written after the fix so that the log carries the updated notes. A failed write returns 2 at
    // once, ahead of the summary line.
    if (!command.file.empty()) {
        try {
            SaveScanReport(command.file, RenderCheckLog(heading, entries));
        } catch (const std::exception& e) {
            Say("Tarnwick: the log was NOT written to " + command.file + ". " + e.what());
            return 2;
        }
    }
    const std::string said = "Tarnwick: " + FormatCount(static_cast<long long>(entries.size())) + " entries checked, " +
                             FormatCount(static_cast<long long>(flagged)) + " flagged" +
                             (command.repair ? ", " + FormatCount(static_cast<long long>(fixedCount)) + " fixed" : "");
    // A missing database outranks the flagged count: without it known pests may go unrecognised,
    // so a 0 would mislead.
    if (!failure.empty()) {
        Say(said + "; " + failure);
        return 2;
    }
    Say(said + (command.file.empty() ? std::string(".") : "; the log is in " + command.file + "."));
    return flagged == 0 ? 0 : 1;
}

// 0 installed, 1 not, 3 the database offered is the one in use: not a
// success (nothing new came) and not a failure (nothing is wrong).
int Report(const TUpdateResult& outcome, const char* done) {
    if (outcome == TUpdateOutcome::Installed) {
        Say(std::string(done) + " In use now: " + outcome.offered.Text() + ".");
        return 0;
    }
    if (outcome == TUpdateOutcome::AlreadyInUse) {
        Say("Tarnwick: " + OutcomeText(outcome));
        return 3;
    }
    Say("Tarnwick: the reference data file has NOT been updated. " + OutcomeText(outcome));
    return 1;
}

}  // namespace

// The words start with the verb, without the program's own name. No words at all leave the default
// action, OpenWindow. Every error goes out through invalid, which overwrites an action set
// earlier.
TCommandLine ParseCommandLine(const std::vector<std::string>& words) {
    TCommandLine command;
    if (words.empty()) return command;
    const auto invalid = [&](const std::string& why) {
        command.action = TCommandLine::Invalid;
        command.error = why;
        return command;
    };
    const std::string& verb = words[0];
    if (IsSwitch(verb, "update")) {
        if (words.size() == 1) {
            command.action = TCommandLine::Update;
        } else if (words.size() == 2) {
            command.action = TCommandLine::UpdateFromFile;
            command.file = words[1];
        } else {
            return invalid("/update takes at most one file");
        }
        return command;
    }
    if (IsSwitch(verb, "previous")) {
        if (words.size() != 1) return invalid("/previous takes no file");
        command.action = TCommandLine::PreviousDatabase;
        return command;
    }
    const bool scan = IsSwitch(verb, "scan");
    if (scan || IsSwitch(verb, "check")) {
        command.action = scan ? TCommandLine::Scan : TCommandLine::Check;
        bool full = false, repair = false, report = false;
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            // The pointer does two jobs: the flag behind it catches a repeated switch, and its
            // address tells which switch was read. /full under /check matches nothing and leaves
            // it null.
            bool* seen = scan && IsSwitch(word, "full")     ? &full
                         : IsSwitch(word, scan ? "repair" : "fix") ? &repair
                         : IsSwitch(word, "report")         ? &report
                                                            : nullptr;
            if (!seen)
                return invalid(scan ? "/scan takes /full, /repair and /report FILE, not \"" + word + "\""
                                    : "/check takes /fix and /report FILE, not \"" + word + "\"");
            if (*seen) return invalid(word + " is given twice");
            *seen = true;
            if (seen == &report) {
                // An empty name is refused because an empty file later means that no report was
                // asked for.
                if (i + 1 >= words.size() || words[i + 1].empty()) return invalid("/report needs a file");
                // Steps over the file name so the loop does not read it as a switch: in /scan
                // /report out.txt /full, i goes from 1 to 2 here and the loop resumes at 3 with
                // /full.
                command.file = words[++i];
            }
        }
        command.complete = full;
        command.repair = repair;
        return command;
    }
    return invalid("unknown switch \"" + verb +
                   "\"; the switches are /scan [/full] [/repair] [/report FILE], /check [/fix] [/report FILE], "
                   "/update [FILE] and /previous");
}

int RunCommandLine(const TCommandLine& command, const std::string& programDir, const std::string& updateHost) {
    const char done[] = "The reference data file has been updated successfully.";
    switch (command.action) {
    case TCommandLine::OpenWindow:
        return 0;
    case TCommandLine::Invalid:
        Say("Tarnwick: " + command.error);
        return 2;
    // The braces give request a scope of its own; without them the later case labels would jump
    // past its initialisation, which C++ rejects.
    case TCommandLine::Update: {
        TUpdateRequest request;
        request.url = UpdateSourceUrl(updateHost);
        request.programDir = programDir;
        request.key = DatabaseKey();
        request.proxy = ReadProxySettings();
        return Report(DownloadReferenceFile(request), done);
    }
    case TCommandLine::UpdateFromFile:
        return Report(InstallReferenceFile(programDir, command.file, DatabaseKey()), done);
    case TCommandLine::PreviousDatabase:
        return Report(RestorePreviousReference(programDir, DatabaseKey()),
                      "The reference data file kept from before is in force again.");
    case TCommandLine::Scan:
        return RunScanCommand(command, programDir);
    case TCommandLine::Check:
        return RunCheckCommand(command, programDir);
    }
    // Reached only if action holds a value outside the enumeration, since each enumerator above
    // returns.
    return 2;
}

}  // namespace tw
