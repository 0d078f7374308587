#include "check/CommandTarget.h"

#include "base/Text.h"

#include <algorithm>

namespace tw {

namespace {

constexpr size_t npos = std::string_view::npos;
constexpr std::string_view kBlanks = " \t";

bool StartsWithName(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsFullPath(std::string_view path) {
    return (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           StartsWithName(path, "\\\\");
}

bool HasExtension(std::string_view path) { return FileNamePart(path).find('.') != npos; }

// PROGRA~1: a tilde and a digit in one part of the path.
bool HasShortName(std::string_view path) {
    for (size_t at = path.find('~'); at != npos; at = path.find('~', at + 1))
        if (at + 1 < path.size() && path[at + 1] >= '0' && path[at + 1] <= '9') return true;
    return false;
}

// The line with its variables expanded, as the system expands a stored
// command line before it runs it. A variable that is unknown or empty
// stays as written, and where the first such one begins is kept: a file
// whose name reaches it is unresolved, and no guess is made of it.
struct TExpandedLine {
    std::string text;
    size_t unknownAt = npos;
    std::string variable;
};

TExpandedLine ExpandVariables(std::string_view line, const TTargetContext& context) {
    TExpandedLine out;
    size_t i = 0;
    while (i < line.size() && out.text.size() < kMaxCommandLineLength) {
        const size_t close = line[i] == '%' ? line.find('%', i + 1) : npos;
        if (close == npos || close == i + 1) {
            out.text += line[i++];
            continue;
        }
        const std::string_view name = line.substr(i + 1, close - i - 1);
        const std::optional<std::string> value = context.expand ? context.expand(name) : std::nullopt;
        if (value && !value->empty()) {
            out.text += *value;
        } else {
            if (out.unknownAt == npos) {
                out.unknownAt = out.text.size();
                out.variable = std::string(name);
            }
            out.text += line.substr(i, close + 1 - i);
        }
        i = close + 1;
    }
    if (out.text.size() > kMaxCommandLineLength) out.text.resize(kMaxCommandLineLength);
    return out;
}

// What a started file lacks when its name has no extension: a program is
// tried as written and then with ".exe", as the system tries it; a DLL is
// loaded with ".dll" added.
struct TFileKind {
    std::string_view extension;
    bool asWrittenToo;
};
constexpr TFileKind kProgram{".exe", true};
constexpr TFileKind kLibrary{".dll", false};

struct TResolved {
    std::string file;
    TTargetState state = TTargetState::Unresolved;
    bool searched = false;
    std::string variable;
};

// The first of the path's spellings that the context says is a file.
bool FindFile(const std::string& path, TFileKind kind, const TTargetContext& context, std::string& found) {
    if (HasExtension(path) || kind.asWrittenToo) {
        if (context.isFile && context.isFile(path)) return found = path, true;
        if (HasExtension(path)) return false;
    }
    const std::string added = path + std::string(kind.extension);
    return context.isFile && context.isFile(added) ? (found = added, true) : false;
}

std::string AsWritten(std::string_view path, TFileKind kind) {
    const bool asWritten = HasExtension(path) || kind.asWrittenToo;
    return asWritten ? std::string(path) : std::string(path) + std::string(kind.extension);
}

std::string InFolder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + std::string(name);
}

// The full path a word names, in the forms a service's ImagePath also
// takes: "\??\C:\..." and "\SystemRoot\..." for the kernel's, and a path
// relative to the Windows folder ("system32\drivers\x.sys").
TResolved ResolvePath(std::string path, TFileKind kind, const TTargetContext& context) {
    TResolved r;
    if (path.empty()) return r;
    r.file = AsWritten(path, kind);
    if ((StartsWithName(path, "\\??\\") || StartsWithName(path, "\\\\?\\")) && IsFullPath(path.substr(4)))
        path.erase(0, 4);
    const bool kernelRoot = StartsWithName(path, "\\SystemRoot\\");
    const bool bare = path.find_first_of("\\/:") == npos;
    const bool relative = !bare && !IsFullPath(path) && path.find(':') == npos && path[0] != '\\' && path[0] != '/';
    if (kernelRoot || relative) {
        const std::optional<std::string> root = context.expand ? context.expand("SystemRoot") : std::nullopt;
        if (!root || root->empty()) return r.variable = "SystemRoot", r;
        path = InFolder(*root, std::string_view(path).substr(kernelRoot ? 12 : 0));
    }
    if (IsFullPath(path)) {
        r.file = AsWritten(path, kind);
        r.state = FindFile(path, kind, context, r.file) ? TTargetState::Found : TTargetState::Missing;
    } else if (bare) {
        for (const std::string& folder : context.searchFolders)
            if (FindFile(InFolder(folder, path), kind, context, r.file))
                return r.state = TTargetState::Found, r.searched = true, r;
    }
    return r;  // "\x.exe" and "C:x.exe" hang on a current folder that nothing here knows
}

struct TWord {
    TResolved target;
    size_t end = 0;  // where the text after the word begins
    bool quoted = false;
    bool unclosed = false;
};

// The word at start, before limit: a quoted one as it stands, an unquoted
// one as the system reads it, by trying its prefixes that end at a blank,
// shortest first, until one names a file: "C:\Program.exe" wins over
// "C:\Program Files\A\a.exe" when it is there, and that is what runs.
TWord ReadWord(const TExpandedLine& line, size_t start, size_t limit, TFileKind kind, const TTargetContext& context) {
    const std::string_view text = std::string_view(line.text).substr(0, limit);
    const auto reachesUnknown = [&](size_t end) {
        return line.unknownAt != npos && line.unknownAt >= start && line.unknownAt < end;
    };
    const auto resolve = [&](size_t from, size_t end) {
        if (!reachesUnknown(end)) return ResolvePath(std::string(text.substr(from, end - from)), kind, context);
        TResolved r;
        r.file = AsWritten(text.substr(from, end - from), kind);
        r.variable = line.variable;
        return r;
    };
    TWord word;
    if (text[start] == '"') {
        const size_t close = text.find('"', start + 1);
        word.quoted = true;
        word.unclosed = close == npos;
        word.end = word.unclosed ? text.size() : close + 1;
        word.target = resolve(start + 1, word.unclosed ? text.size() : close);
        return word;
    }
    const size_t firstEnd = std::min(text.find_first_of(kBlanks, start), text.size());
    size_t end = firstEnd;
    for (int tried = 0; tried < kMaxPrefixesTried && !reachesUnknown(end); ++tried) {
        TResolved r = resolve(start, end);
        if (r.state == TTargetState::Found) return word.target = std::move(r), word.end = end, word;
        const size_t next = text.find_first_not_of(kBlanks, end);  // a run of blanks is one break
        if (next == npos) break;
        end = std::min(text.find_first_of(kBlanks, next), text.size());
    }
    word.target = resolve(start, firstEnd);
    word.end = firstEnd;
    return word;
}

size_t SkipBlanks(std::string_view text, size_t at) {
    return std::min(text.find_first_not_of(kBlanks, at), text.size());
}

bool IsProgram(std::string_view file, std::string_view name) {
    std::string_view part = FileNamePart(file);
    if (part.size() > 4 && SameName(part.substr(part.size() - 4), ".exe")) part.remove_suffix(4);
    return SameName(part, name);
}

// regsvr32's switches (/s /u /n /i /i:"text"), each up to a blank outside quotes.
size_t SkipSwitches(std::string_view text, size_t at) {
    while (at < text.size() && (text[at] == '/' || text[at] == '-')) {
        bool inQuotes = false;
        for (; at < text.size() && (inQuotes || kBlanks.find(text[at]) == npos); ++at)
            if (text[at] == '"') inQuotes = !inQuotes;
        at = SkipBlanks(text, at);
    }
    return at;
}

void Take(TCommandTarget& result, TWord word) {
    result.file = std::move(word.target.file);
    result.state = word.target.state;
    result.quoted = word.quoted;
    result.unclosedQuote = word.unclosed;
    result.searched = word.target.searched;
    result.variable = std::move(word.target.variable);
}

}  // namespace

TCommandTarget ParseCommandTarget(std::string_view commandLine, const TTargetContext& context) {
    // A stored string ends at its first NUL, as the system reads it.
    commandLine = commandLine.substr(0, std::min(commandLine.find('\0'), kMaxCommandLineLength));
    const TExpandedLine line = ExpandVariables(Trim(commandLine), context);
    const std::string_view text = line.text;
    TCommandTarget result;
    const size_t start = SkipBlanks(text, 0);
    if (start == text.size()) return result;

    TWord program = ReadWord(line, start, text.size(), kProgram, context);
    size_t rest = SkipBlanks(text, program.end);
    const std::string programFile = program.target.file;
    Take(result, std::move(program));
    std::string switches;
    if (rest < text.size() && IsProgram(programFile, "regsvr32")) {
        const size_t dll = SkipSwitches(text, rest);
        switches = Trim(text.substr(rest, dll - rest));
        rest = dll;
    }
    const bool rundll = IsProgram(programFile, "rundll32");
    if (rest < text.size() && (rundll || IsProgram(programFile, "regsvr32"))) {
        // rundll32 "DLL",Entry args: the DLL's name ends at the comma.
        const size_t limit = rundll && text[rest] != '"' ? std::min(text.find(',', rest), text.size()) : text.size();
        if (limit > rest) {
            TWord dll = ReadWord(line, rest, limit, kLibrary, context);
            rest = dll.end < text.size() && text[dll.end] == ',' ? dll.end + 1 : dll.end;
            Take(result, std::move(dll));
            result.loader = programFile;
        }
    }
    result.arguments = Trim(switches + " " + std::string(text.substr(rest)));
    result.shortName = HasShortName(result.file);
    return result;
}

}  // namespace tw
