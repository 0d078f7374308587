/*
 * Turns check entries into the text that is shown, logged and compared. The place and the
 * fingerprint are an entry's identity for the baseline, so they are built from stored data alone,
 * while the log line adds the verdict, the target and the maker. The log renderer puts a heading
 * and counts above those lines and expects its entries already sorted by group.
 */
#include "check/CheckEntry.h"

#include "base/Md5.h"

namespace tw {

namespace {

// The word goes into the baseline as well as the log, so changing one makes entries saved under
// the old word look new. A group added to the enum needs its row at the same position: a table
// that is a row short still compiles and leaves null pointers.
struct TGroupNames {
    const char* name;
    const char* word;
};

// In group order.
constexpr TGroupNames kGroupNames[kCheckGroupCount] = {
    {"Run keys", "Run"},
    {"Startup in win.ini and system.ini", "IniFiles"},
    {"Startup folders", "StartupFolder"},
    {"Winlogon", "Winlogon"},
    {"AppInit DLLs", "AppInit"},
    {"Shell hooks and delay-loaded objects", "ShellHooks"},
    {"Active Setup", "ActiveSetup"},
    {"Services and drivers", "Services"},
    {"Browser helper objects", "BrowserHelper"},
    {"Toolbars", "Toolbar"},
    {"Browser buttons and menu items", "BrowserExtension"},
    {"URL search hooks", "UrlSearchHook"},
    {"Downloaded ActiveX controls", "ActiveX"},
    {"Protocol handlers and filters", "Protocol"},
    {"Browser start, search and default pages", "BrowserPage"},
    {"Proxy", "Proxy"},
    {"Trusted sites", "TrustedSite"},
    {"Hosts file", "Hosts"},
    {"Winsock providers", "Winsock"},
    {"Name-space providers", "NameSpace"},
    {"DNS servers", "DnsServer"},
};

// Stored data may hold anything; a log line holds one line.
std::string OneLine(std::string_view text) {
    // Works on a view with a length, so a zero byte inside the data is escaped and does not end
    // the text. A backslash is copied as it is, so the result is for reading and cannot be turned
    // back into the data.
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\r': line += "\\r"; break;
            case '\n': line += "\\n"; break;
            case '\t': line += "\\t"; break;
            case '\0': line += "\\0"; break;
            default: line += c;
        }
    }
    return line;
}

}  // namespace

const char* CheckGroupName(TCheckGroup group) {
    // A value outside the enum gives an empty text, so callers can append the result without a
    // check for null.
    const int i = static_cast<int>(group);
    return i >= 0 && i < kCheckGroupCount ? kGroupNames[i].name : "";
}

const char* CheckGroupWord(TCheckGroup group) {
    const int i = static_cast<int>(group);
    return i >= 0 && i < kCheckGroupCount ? kGroupNames[i].word : "";
}

const char* CheckVerdictText(TCheckVerdict verdict) {
    switch (verdict) {
        case TCheckVerdict::None: return "";
        case TCheckVerdict::KnownPest: return "Known pest";
        case TCheckVerdict::New: return "New";
        case TCheckVerdict::Changed: return "Changed";
    }
    return "";
}

std::string CheckEntryPlace(const TCheckEntry& entry) {
    switch (entry.placeKind) {
        // An empty value name leaves a closing backslash, which keeps a key's default value apart
        // from the key itself: "ROOT\Key\" against "ROOT\Key".
        case TCheckPlaceKind::Value: return entry.rootName + "\\" + entry.keyPath + "\\" + entry.valueName;
        case TCheckPlaceKind::Key: return entry.rootName + "\\" + entry.keyPath;
        case TCheckPlaceKind::File: return entry.file;
        // The name is the line's text here. The line number is left out, so a line added further
        // up the file does not make this one look new.
        case TCheckPlaceKind::FileLine: return entry.file + ": " + entry.name;
    }
    return {};
}

// Changing how the parts are joined would make the entries of every saved baseline read as
// changed.
std::string CheckEntryFingerprint(const TCheckEntry& entry) {
    // What is stored, never what the check made of it: the file a line
    // starts depends on which files are there, and an entry ignored must
    // stay ignored when its file goes. The parts with a separator no text
    // of the program's holds, so that ("ab", "c") and ("a", "bc") differ.
    return Md5Hex(entry.data + '\x1f' + entry.classId);
}

std::string CheckLogLine(const TCheckEntry& entry) {
    std::string line = "[";
    line += entry.verdict == TCheckVerdict::None ? "-" : CheckVerdictText(entry.verdict);
    line += "] ";
    line += CheckGroupWord(entry.group);
    line += " | " + OneLine(CheckEntryPlace(entry));
    line += " | " + OneLine(entry.data);
    // The file is named even when it is missing or was not found; a dash stands in when nothing is
    // started, so the maker stays the fifth part.
    if (entry.target.state != TTargetState::Empty) {
        line += " | " + OneLine(entry.target.file);
        switch (entry.target.state) {
            case TTargetState::Missing: line += " (file missing)"; break;
            case TTargetState::Unresolved: line += " (not found)"; break;
            default: break;
        }
    } else {
        line += " | -";
    }
    line += " | " + (entry.maker.empty() ? std::string("-") : OneLine(entry.maker));
    // These two are added only when filled, so a single part after the maker can be either the
    // pest or the note.
    if (!entry.pest.empty()) line += " | " + OneLine(entry.pest);
    if (!entry.note.empty()) line += " | " + OneLine(entry.note);
    return line;
}

std::string RenderCheckLog(const TCheckLogHeading& heading, const std::vector<TCheckEntry>& entries) {
    std::string text;
    const auto line = [&text](const std::string& l) { text += l + "\r\n"; };
    // Counted ahead of the listing, because the total stands above the entries.
    size_t flagged = 0;
    for (const TCheckEntry& e : entries)
        if (IsFlagged(e)) ++flagged;
    line("Tarnwick system check");
    line("Date: " + heading.when);
    line("Program version: " + heading.programVersion);
    if (!heading.databaseText.empty()) line(heading.databaseText);
    if (!heading.baselineText.empty()) line(heading.baselineText);
    line("Entries: " + std::to_string(entries.size()) + ", flagged: " + std::to_string(flagged));
    line("Each line: [verdict] group | where | data | file it starts | maker");
    // No group has this number, so the first entry opens a heading. Each change of group opens
    // another: Run, Run, Hosts gives two headings, but Run, Hosts, Run would give three.
    int group = -1;
    for (const TCheckEntry& e : entries) {
        if (static_cast<int>(e.group) != group) {
            group = static_cast<int>(e.group);
            line("");
            line(std::string("== ") + CheckGroupName(e.group));
        }
        line(CheckLogLine(e));
    }
    return text;
}

}  // namespace tw
