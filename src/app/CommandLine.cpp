#include "app/CommandLine.h"

#include "base/Text.h"
#include "refdb/Crypt.h"
#include "update/DatabaseInstall.h"
#include "update/Download.h"
#include "update/ProxySettings.h"
#include "update/UpdateForm.h"
#include "win/OptionalEntry.h"

#include <windows.h>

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

int Report(TUpdateOutcome outcome, const char* done) {
    if (outcome == TUpdateOutcome::Installed) {
        Say(done);
        return 0;
    }
    Say(std::string("Tarnwick: the reference data file has NOT been updated. ") + OutcomeText(outcome));
    return 1;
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
    if (SameName(verb, "/update") || SameName(verb, "-update")) {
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
    if (SameName(verb, "/previous") || SameName(verb, "-previous")) {
        if (words.size() != 1) return invalid("/previous takes no file");
        command.action = TCommandLine::PreviousDatabase;
        return command;
    }
    return invalid("unknown switch \"" + verb + "\"; the switches are /update [FILE] and /previous");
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
    }
    return 2;
}

}  // namespace tw
