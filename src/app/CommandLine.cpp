#include "app/CommandLine.h"

#include "app/Startup.h"
#include "base/Failure.h"
#include "base/Locale.h"
#include "base/Text.h"
#include "engine/Exclusions.h"
#include "engine/ProcessImages.h"
#include "engine/ScanEngine.h"
#include "engine/ScanReport.h"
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
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        using AttachConsoleFn = BOOL(WINAPI*)(DWORD);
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
    quarantineFirst = deepRegistry = true;
    TFormStorage stored;
    stored.FileName = programDir + kSettingsFileName;
    if (const auto v = ParseStoredBool(stored.StoredText(kQuarantineOptionKey).value_or(""))) quarantineFirst = *v;
    if (const auto v = ParseStoredBool(stored.StoredText(kDeepScanOptionKey).value_or(""))) deepRegistry = *v;
}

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
        try {
            SaveScanReport(command.file, RenderScanReport(heading, findings, fates));
            return std::nullopt;
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };

    // The window is the one writer of the kept files: only the install a
    // kill cut short is settled here.
    startup.SettleFiles(false);
    ReferenceDatabase database;
    try {
        LoadReport loaded;
        startup.LoadDatabase(database, loaded);
        if (loaded.outcome != LoadReport::Outcome::Loaded) throw Failure(loaded.refStatus);
        if (database.SignatureCount() == 0) throw Failure("It holds no signatures.");
    } catch (const std::exception& e) {
        heading.failure = std::string("the reference data file could not be used: ") + e.what();
        const std::optional<std::string> notWritten = writeReport({}, {});
        Say("Tarnwick: " + heading.failure + (notWritten ? " The report was NOT written either. " + *notWritten : ""));
        return 2;
    }
    startup.DescribeDatabase(heading, database);

    TExclusions exclusions(programDir + kExclusionsFileName);
    startup.ReadExclusions(exclusions);
    const TRecognizer recognizer(database, &exclusions);
    TQuietHost host;
    TScanEngine engine(recognizer, programDir, host);
    engine.Run(heading.request);
    heading.objectsScanned = engine.Counters().ObjectsScanned;
    heading.notWalked = engine.Counters().NotWalked;
    heading.firstNotWalked = engine.FirstNotWalked();
    const std::vector<TFinding>& findings = engine.Findings();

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
    const std::string found = "Tarnwick: " + FormatCount(static_cast<long long>(findings.size())) + " object(s) found";
    if (const std::optional<std::string> notWritten = writeReport(findings, fates)) {
        // What was asked for did not happen, whatever the scan found.
        Say(found + "; the report was NOT written to " + command.file + ". " + *notWritten);
        return 2;
    }
    Say(found + (command.file.empty() ? std::string(".") : "; the report is in " + command.file + "."));
    return findings.empty() ? 0 : 1;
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

// "/name" or "-name", in any letter case.
bool IsSwitch(const std::string& word, const char* name) {
    return !word.empty() && (word[0] == '/' || word[0] == '-') && SameName(std::string_view(word).substr(1), name);
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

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
    if (IsSwitch(verb, "scan")) {
        command.action = TCommandLine::Scan;
        bool full = false, repair = false, report = false;
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            bool* seen = IsSwitch(word, "full") ? &full : IsSwitch(word, "repair") ? &repair
                         : IsSwitch(word, "report")                                 ? &report
                                                                                    : nullptr;
            if (!seen) return invalid("/scan takes /full, /repair and /report FILE, not \"" + word + "\"");
            if (*seen) return invalid(word + " is given twice");
            *seen = true;
            if (seen == &report) {
                if (i + 1 >= words.size() || words[i + 1].empty()) return invalid("/report needs a file");
                command.file = words[++i];
            }
        }
        command.complete = full;
        command.repair = repair;
        return command;
    }
    return invalid("unknown switch \"" + verb +
                   "\"; the switches are /scan [/full] [/repair] [/report FILE], /update [FILE] and /previous");
}

int RunCommandLine(const TCommandLine& command, const std::string& programDir, const std::string& updateHost) {
    const char done[] = "The reference data file has been updated successfully.";
    switch (command.action) {
    case TCommandLine::OpenWindow:
        return 0;
    case TCommandLine::Invalid:
        Say("Tarnwick: " + command.error);
        return 2;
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
    }
    return 2;
}

}  // namespace tw
