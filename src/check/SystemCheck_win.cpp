// The check's groups, one function each, over the registry and the files;
// each entry made here is finished (its target's file, maker and verdict)
// in one place, TLister::Finish.
#include "check/SystemCheck.h"

#include "base/FileIo.h"
#include "base/Text.h"
#include "check/CheckRegistry_win.h"
#include "check/HostsFile.h"
#include "check/HostsPath_win.h"
#include "check/WinsockCatalog.h"
#include "engine/ScanEngine.h"
#include "engine/VersionInfo.h"
#include "sys/PathFile.h"
#include "sys/PathFind.h"
#include "sys/SystemFolders.h"
#include "sys/TextForms.h"
#include "win/Com.h"
#include "sys/OptionalEntry.h"
#include "win/RegKey.h"
#include "win/RegistryRoots.h"
#include "win/ShellFolders.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <unordered_map>

namespace tw {

namespace {

constexpr char kHklm[] = "HKEY_LOCAL_MACHINE";
constexpr char kHkcu[] = "HKEY_CURRENT_USER";
constexpr char kHkcr[] = "HKEY_CLASSES_ROOT";
constexpr const char* kBothRoots[] = {kHklm, kHkcu};

constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kNtCurrentVersion[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kExplorer[] = "Software\\Microsoft\\Internet Explorer";
constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kServices[] = "SYSTEM\\CurrentControlSet\\Services";

// A shortcut's file, and win.ini or system.ini, are read up to this; real
// ones are a few kilobytes.
constexpr long long kMaxShortcutLength = 1024 * 1024;
constexpr long long kMaxIniFileLength = 1024 * 1024;
// The most files of one Startup folder and keys of one group listed.
constexpr size_t kMaxListed = 4096;
// How many entries are made between two of the host's yields.
constexpr int kEntriesPerYield = 16;

std::string Path(const std::string& a, const std::string& b) { return a + "\\" + b; }

// No error comes back from here. The listers go straight on to read values or child names from the
// result, since a place that is absent is an ordinary case and not a failure of the check.
RegKey OpenKey(const std::string& rootName, const std::string& path) {
    RegKey key;
    key.OpenSteps(RootKeyFromName(rootName), path, KEY_READ);
    return key;
}

// The registry's written form only: braces around 32 hex digits in groups of 8, 4, 4, 4 and 12,
// which puts the dashes at 9, 14, 19 and 24. Text with blanks around it fails on its length, so
// callers trim where a value may carry them.
bool IsClassId(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        const char c = text[i];
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? c != '-' : HexDigitValue(c) < 0) return false;
    }
    return true;
}

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// A folder does not count. An unquoted command line is tried prefix by prefix, and a folder that
// happens to bear a prefix's name must not be taken for the program.
bool IsExistingFile(const std::string& path) {
    const DWORD attributes = PathAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Collects the entries of one run. A group's function fills in the place, the data and the fix,
// then hands the entry to one of the Add methods, which differ only in how they find the target;
// all of them end in Finish. The maker and system-file answers are kept for the lister's lifetime,
// so many entries on one file cost one look at it.
class TLister {
public:
    TLister(const TRecognizer& recognizer, const TCheckBaseline* baseline, const TExclusions* exclusions,
            TCheckHost& host)
        : recognizer_(recognizer), baseline_(baseline), exclusions_(exclusions), host_(host) {
        const std::string windows = WindowsFolder();
        // Also the folder IsSystemsOwn compares against and the start of the standard Userinit
        // value, so all three agree on where the system's files are.
        system_ = windows + (IsNtFamily() ? "\\system32" : "\\system");
        targets_.isFile = IsExistingFile;
        // The folder is captured by value, because the parse calls this long after the
        // constructor's local is gone. SystemRoot is answered from it first, so paths built on
        // that name do not depend on the environment. A variable that is empty counts as unknown.
        targets_.expand = [windows](std::string_view name) -> std::optional<std::string> {
            if (SameName(name, "SystemRoot") && !windows.empty()) return windows;
            std::string value = EnvironmentVariable(std::string(name));
            if (value.empty()) return std::nullopt;
            return value;
        };
        // The order decides which file a bare name means: a name present in both folders is taken
        // from the system folder.
        targets_.searchFolders = {system_, windows};
    }

    const std::string& SystemFolder() const { return system_; }
    std::vector<TCheckEntry>& Entries() { return entries_; }

    // The entry starts what its command line says.
    void AddCommand(TCheckEntry entry, std::string_view commandLine) {
        entry.target = ParseCommandTarget(commandLine, targets_);
        Finish(std::move(entry));
    }
    // The entry is the system's shell: the desktop given a program to
    // open starts that program, so what follows Explorer is the target.
    void AddShell(TCheckEntry entry, std::string_view commandLine) {
        entry.target = ParseCommandTarget(commandLine, targets_);
        // For "Explorer.exe C:\a.exe" the first parse gives explorer.exe with the argument
        // C:\a.exe, and the second makes C:\a.exe the target. With no arguments Explorer itself
        // stays the target.
        if (SameName(FileNamePart(entry.target.file), "explorer.exe") && !Trim(entry.target.arguments).empty())
            entry.target = ParseCommandTarget(entry.target.arguments, targets_);
        Finish(std::move(entry));
    }
    // The entry names a class: what starts is its in-process server.
    void AddClass(TCheckEntry entry) {
        entry.target = ClassServer(entry.classId);
        Finish(std::move(entry));
    }
    void AddPlain(TCheckEntry entry) { Finish(std::move(entry)); }

    // Gives an Empty target when the id is not a class id, or the server's default value is absent
    // or not text. Finish then skips the file's maker and pest lookup, but the class itself is
    // still looked up if the entry has an id.
    TCommandTarget ClassServer(const std::string& classId) {
        TCommandTarget none;
        if (!IsClassId(classId)) return none;
        const RegKey server = OpenKey(kHkcr, "CLSID\\" + classId + "\\InprocServer32");
        TRawValue value;
        if (!ReadValue(server, "", value) || !IsTextType(value.type)) return none;
        std::string path = CheckValueText(value.type, value.bytes);
        // A server path is a file's path, never a command: quoted whole
        // so that its blanks are its own.
        if (!path.empty() && path.front() != '"') path = '"' + path + '"';
        return ParseCommandTarget(path, targets_);
    }

    // Whether the file is one of the system's own: in the system's folder
    // and of the platform's maker (as the scan tells them, IsReportableFile).
    bool IsSystemsOwn(const TCommandTarget& target) {
        if (target.state != TTargetState::Found || !SameName(FolderOfPath(target.file), system_)) return false;
        const std::string key = UpperCaseAscii(target.file);
        // Asking about a file's maker means reading the file, and many protocol handlers share one
        // DLL, so the answer is kept by path. The key is in upper case because the registry writes
        // the same path in different cases.
        const auto found = systemsOwn_.find(key);
        if (found != systemsOwn_.end()) return found->second;
        const bool own = !IsReportableFile(target.file);
        systemsOwn_.emplace(key, own);
        return own;
    }

private:
    // The order matters here: pest lookups come first, the baseline only fills a verdict still
    // open, and the exclusions are asked last. An excluded entry is dropped whatever its verdict,
    // and does not count towards the next yield.
    void Finish(TCheckEntry entry) {
        // Only a file that is there can be read for its maker or looked up. Missing and Unresolved
        // targets keep an empty maker and can become a known pest only through their class.
        if (entry.target.state == TTargetState::Found) {
            entry.maker = Maker(entry.target.file);
            if (const std::optional<TFinding> pest = recognizer_.File(entry.target.file)) {
                entry.verdict = TCheckVerdict::KnownPest;
                entry.pest = pest->description;
            }
        }
        // The class is a second chance: it names a pest whose file is gone or not recognized. When
        // the file was already recognized its description stands, and the class is not asked.
        if (entry.verdict != TCheckVerdict::KnownPest && !entry.classId.empty()) {
            if (const std::optional<TFinding> pest = recognizer_.Key(HKEY_CLASSES_ROOT, "CLSID", entry.classId)) {
                entry.verdict = TCheckVerdict::KnownPest;
                entry.pest = pest->description;
            }
        }
        // The baseline never overrides a known pest, so a pest that was there when the baseline
        // was taken is still shown as one.
        if (entry.verdict == TCheckVerdict::None && baseline_) entry.verdict = baseline_->Compare(entry);
        if (exclusions_ && exclusions_->Covers(AsFinding(entry))) return;
        entries_.push_back(std::move(entry));
        if (++sinceYield_ >= kEntriesPerYield) {
            sinceYield_ = 0;
            host_.CheckYield();
        }
    }

    // An empty answer is kept too, so a file without a company name is not opened again for each
    // entry that starts it.
    std::string Maker(const std::string& path) {
        const std::string key = UpperCaseAscii(path);
        const auto found = makers_.find(key);
        if (found != makers_.end()) return found->second;
        TVersionInfo version;
        version.SetFileName(path);
        std::string maker = version.StringValue("CompanyName");
        makers_.emplace(key, maker);
        return maker;
    }

    const TRecognizer& recognizer_;
    const TCheckBaseline* baseline_;
    const TExclusions* exclusions_;
    TCheckHost& host_;
    TTargetContext targets_;
    std::string system_;
    std::vector<TCheckEntry> entries_;
    std::unordered_map<std::string, std::string> makers_;
    std::unordered_map<std::string, bool> systemsOwn_;
    int sinceYield_ = 0;
};

// The place of an entry that is one registry value. The key's default value has an empty name:
// valueName keeps it empty, since that is what finds the value again, while the name shown becomes
// "(Default)". The fix, the class and the target are left to the caller.
TCheckEntry ValueEntry(TCheckGroup group, const std::string& root, const std::string& key, const TRawValue& value) {
    TCheckEntry e;
    e.group = group;
    e.placeKind = TCheckPlaceKind::Value;
    e.rootName = root;
    e.keyPath = key;
    e.valueName = value.name;
    e.name = value.name.empty() ? "(Default)" : value.name;
    e.data = CheckValueText(value.type, value.bytes);
    if (value.cut) e.note = "The value is longer than the check reads; only its beginning is shown.";
    return e;
}

// The place of an entry that is a whole key, named by the last part of its path. Its data stays
// empty until the caller fills it from the values inside.
TCheckEntry KeyEntry(TCheckGroup group, const std::string& root, const std::string& key) {
    TCheckEntry e;
    e.group = group;
    e.placeKind = TCheckPlaceKind::Key;
    e.rootName = root;
    e.keyPath = key;
    e.name = std::string(SplitAtLastBackslash(key).name);
    return e;
}

// Each value of the key starts a program by its command line.
void ListCommandValues(TLister& out, TCheckGroup group, const std::string& root, const std::string& key) {
    const RegKey opened = OpenKey(root, key);
    for (const TRawValue& value : ReadValues(opened)) {
        TCheckEntry e = ValueEntry(group, root, key, value);
        e.fix = TCheckFix::Remove;
        // The command is copied before the entry is moved. AddCommand takes it as a view, and a
        // view into e.data would point into a string already moved away. The other listers make
        // the same copy for the same reason.
        const std::string command = e.data;
        // A value that is not text is still listed, but with an empty command line, so its target
        // stays Empty and its raw bytes are not parsed as a command.
        out.AddCommand(std::move(e), IsTextType(value.type) ? command : std::string());
    }
}

void ListRun(TLister& out) {
    for (const char* root : kBothRoots) {
        for (const char* name : {"Run", "RunOnce", "RunServices", "RunServicesOnce"})
            ListCommandValues(out, TCheckGroup::Run, root, Path(kCurrentVersion, name));
        // This list sits under another key than the four before it, but has the same form: each
        // value is a command line.
        ListCommandValues(out, TCheckGroup::Run, root, Path(kCurrentVersion, "Policies\\Explorer\\Run"));
        // RunOnceEx: a key for each step, its values the commands.
        const std::string onceEx = Path(kCurrentVersion, "RunOnceEx");
        const RegKey steps = OpenKey(root, onceEx);
        for (const std::string& step : steps.ChildNames()) {
            TCheckEntry e = KeyEntry(TCheckGroup::Run, root, Path(onceEx, step));
            RegKey opened;
            opened.OpenChild(steps.get(), step);
            // A step becomes one entry although it may hold several commands. Values "a.exe" and
            // "b.exe" give the data "a.exe; b.exe", and only a.exe, the first text value that is
            // not empty, becomes the target whose maker and verdict are shown.
            std::string first;
            for (const TRawValue& value : ReadValues(opened)) {
                const std::string text = CheckValueText(value.type, value.bytes);
                if (!e.data.empty()) e.data += "; ";
                e.data += text;
                if (first.empty() && IsTextType(value.type)) first = text;
            }
            e.fix = TCheckFix::Remove;
            out.AddCommand(std::move(e), first);
        }
    }
}

// One line of an INI file ("load=...") as the check lists it.
void ListIniLine(TLister& out, const std::string& path, const char* section, const char* name) {
    // The size is asked before the file is read, so a huge file is never loaded; an empty one has
    // no lines to list.
    const long long length = FileSizeOf(path);
    if (length <= 0 || length > kMaxIniFileLength) return;
    std::string text;
    try {
        text = ReadFileBytes(path);
    } catch (const std::exception&) {
        return;
    }
    // Lines before the first section header belong to no section and are passed over.
    bool inSection = false;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a line end runs to the end of the text; start then lies one past the
        // size and the loop ends.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before any line is skipped, so the number is the line's place in the file from
        // 1, with blank lines and headers included.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '[') {
            // Any header settles this anew, so the section ends at the next one, and a section
            // that appears twice is read both times.
            inSection = SameName(trimmed, std::string("[") + section + "]");
            continue;
        }
        if (!inSection) continue;
        const size_t equals = trimmed.find('=');
        // The part before the first '=' must be the whole name. With name "load", the line "Load =
        // c:\a.exe" counts, while ";load=c:\a.exe" does not, because its name reads ";load".
        if (equals == std::string::npos || !SameName(Trim(trimmed.substr(0, equals)), name)) continue;
        const std::string value = Trim(trimmed.substr(equals + 1));
        if (value.empty()) continue;
        TCheckEntry e;
        e.group = TCheckGroup::IniFiles;
        e.placeKind = TCheckPlaceKind::FileLine;
        e.file = path;
        e.line = lineNumber;
        // The name is the line as stored, with its own blanks, while the data is the trimmed value
        // alone. Matching lines are each listed, not just the first.
        e.name = line;
        e.data = value;
        // system.ini's shell= is the desktop itself: never taken away.
        if (SameName(name, "shell")) {
            e.note = "The system needs a shell; a wrong one is put right by hand.";
            out.AddShell(std::move(e), value);
        } else {
            e.fix = TCheckFix::Remove;
            out.AddCommand(std::move(e), value);
        }
    }
}

void ListIniFiles(TLister& out) {
    // The NT branch returns before the files are touched, so on those systems win.ini and
    // system.ini are not read at all; their shell is listed with Winlogon.
    if (IsNtFamily()) {
        // The NT family keeps win.ini's load= and run= in the user's registry.
        const std::string key = Path(kNtCurrentVersion, "Windows");
        const RegKey opened = OpenKey(kHkcu, key);
        for (const char* name : {"load", "run"}) {
            TRawValue value;
            if (!ReadValue(opened, name, value) || !IsTextType(value.type)) continue;
            TCheckEntry e = ValueEntry(TCheckGroup::IniFiles, kHkcu, key, value);
            // An empty load or run starts nothing and is left out, as the INI reading leaves out
            // an empty line.
            if (Trim(e.data).empty()) continue;
            e.fix = TCheckFix::Remove;
            const std::string command = e.data;
            out.AddCommand(std::move(e), command);
        }
        return;
    }
    const std::string windows = WindowsFolder();
    ListIniLine(out, windows + "\\win.ini", "windows", "load");
    ListIniLine(out, windows + "\\win.ini", "windows", "run");
    ListIniLine(out, windows + "\\system.ini", "boot", "shell");
}

// A shortcut's target and arguments, read through the shell's link
// object: loaded from the file, never resolved, so nothing is searched
// for or started. Empty when the file is no shortcut the shell can read.
template <typename Link, typename Char>
std::string ShortcutCommandThrough(REFIID id, const std::string& path) {
    ComRef<Link> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, id,
                                reinterpret_cast<void**>(link.put()))))
        return {};
    ComRef<IPersistFile> file = QueryAs<IPersistFile>(link.get());
    // IPersistFile takes a wide path for both forms of the link object, so the path is widened
    // from whichever encoding the program's paths have on this system.
    const std::wstring widePath = PathsAreUtf8() ? WideOfUtf8(path) : WideOfAnsi(path);
    if (!file || FAILED(file->Load(widePath.c_str(), STGM_READ))) return {};
    Char target[MAX_PATH * 4] = {};
    // GetPath succeeds with S_FALSE when the link holds no file path, as for one to a control
    // panel item, so the empty buffer must be tested as well. SLGP_RAWPATH leaves variables such
    // as %SystemRoot% unexpanded; the later parse expands them through the target context.
    if (FAILED(link->GetPath(target, MAX_PATH * 4, nullptr, SLGP_RAWPATH)) || !target[0]) return {};
    Char arguments[4096] = {};
    // The result is not needed: the buffer starts out zeroed, so a failed call reads as no
    // arguments.
    link->GetArguments(arguments, 4096);
    const auto text = [](const Char* chars) {
        if constexpr (sizeof(Char) == 2) return PathOfWide(chars);
        else return std::string(chars);
    };
    // The target is quoted so that blanks in it cannot be taken for the start of the arguments. A
    // link to C:\My App\a.exe with /q becomes "C:\My App\a.exe" /q.
    std::string command = '"' + text(target) + '"';
    if (arguments[0]) command += ' ' + text(arguments);
    return command;
}

// A shortcut's target and arguments, read through the shell's link
// object: loaded from the file, never resolved, so nothing is searched
// for or started. Empty when the file is no shortcut the shell can read.
// Windows 98's shell reads links in the code page.
std::string ShortcutCommand(const std::string& path) {
    // Checked before the shell opens the file, so an oversized file that only bears the name .lnk
    // never reaches the link object.
    const long long length = FileSizeOf(path);
    if (length <= 0 || length > kMaxShortcutLength) return {};
    if (PathsAreUtf8()) return ShortcutCommandThrough<IShellLinkW, wchar_t>(IID_IShellLinkW, path);
    return ShortcutCommandThrough<IShellLinkA, char>(IID_IShellLinkA, path);
}

void ListStartupFolders(TLister& out) {
    // Must outlive both folders' loops: ShortcutCommand creates a COM object for each shortcut and
    // would get none without COM set up on this thread.
    const ComApartment apartment;
    for (const int csidl : {CSIDL_STARTUP, CSIDL_COMMON_STARTUP}) {
        const std::optional<std::string> folder = SpecialFolderPath(csidl);
        if (!folder || folder->empty()) continue;
        TPathFind find(*folder + "\\*");
        size_t listed = 0;
        for (bool more = bool(find); more && listed < kMaxListed; more = find.Next()) {
            const TFoundEntry& found = find.entry();
            if (found.attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            // Explorer keeps the folder's display settings in this file; it starts nothing.
            // Neither it nor a subfolder counts towards the limit.
            if (SameName(found.name, "desktop.ini")) continue;
            ++listed;
            TCheckEntry e;
            e.group = TCheckGroup::StartupFolder;
            e.placeKind = TCheckPlaceKind::File;
            e.file = *folder + "\\" + found.name;
            e.name = found.name;
            e.fix = TCheckFix::Remove;
            const std::string_view name = found.name;
            // The size test keeps size - 4 from wrapping below zero for short names, and a file
            // called just ".lnk" is not treated as a shortcut.
            const bool shortcut = name.size() > 4 && SameName(name.substr(name.size() - 4), ".lnk");
            if (shortcut) {
                e.data = ShortcutCommand(e.file);
                if (e.data.empty()) {
                    e.note = "Not a shortcut the shell can read.";
                    // Listed all the same, with the note in place of a command, so that the user
                    // sees the file. Its target stays Empty, which leaves the verdict to the
                    // baseline.
                    out.AddPlain(std::move(e));
                    continue;
                }
                const std::string command = e.data;
                out.AddCommand(std::move(e), command);
            } else {
                e.data = e.file;
                // A file that is not a shortcut is opened by its own path. The quotes keep a name
                // such as "my tool.exe" in one piece.
                const std::string command = '"' + e.file + '"';
                out.AddCommand(std::move(e), command);
            }
        }
    }
}

void ListWinlogon(TLister& out) {
    const std::string key = Path(kNtCurrentVersion, "Winlogon");
    const RegKey winlogon = OpenKey(kHklm, key);
    // The comma at the end belongs to the system's own value. It is part of the comparison below,
    // so the text must be kept exactly so.
    const std::string userinit = out.SystemFolder() + "\\userinit.exe,";
    struct TSystemValue {
        const char* name;
        std::string standard;
    };
    for (const TSystemValue& v : {TSystemValue{"Shell", "Explorer.exe"}, TSystemValue{"Userinit", userinit}}) {
        TRawValue value;
        // An absent value gives no entry, and so nothing to reset.
        if (!ReadValue(winlogon, v.name, value)) continue;
        TCheckEntry e = ValueEntry(TCheckGroup::Winlogon, kHklm, key, value);
        // The system cannot start without them: put back to its own
        // value, never taken away.
        if (!SameName(Trim(e.data), v.standard)) {
            e.fix = TCheckFix::Reset;
            e.resetType = REG_SZ;
            e.resetData = v.standard;
        } else {
            // The standard value is listed too, but without a fix, since resetting it would change
            // nothing.
            e.note = "The system's own value.";
        }
        // Userinit is a list: the entry starts what follows the system's own.
        std::string command = e.data;
        if (SameName(v.name, "Userinit")) {
            std::string chosen;
            for (size_t start = 0; start <= command.size();) {
                size_t comma = command.find(',', start);
                if (comma == std::string::npos) comma = command.size();
                const std::string part = Trim(command.substr(start, comma - start));
                start = comma + 1;
                if (part.empty()) continue;
                if (chosen.empty() || SameName(FileNamePart(chosen), "userinit.exe")) chosen = part;
            }
            command = chosen;
            out.AddCommand(std::move(e), command);
        } else {
            out.AddShell(std::move(e), command);
        }
    }
    const std::string notify = Path(key, "Notify");
    const RegKey packages = OpenKey(kHklm, notify);
    for (const std::string& name : packages.ChildNames()) {
        TCheckEntry e = KeyEntry(TCheckGroup::Winlogon, kHklm, Path(notify, name));
        RegKey opened;
        opened.OpenChild(packages.get(), name);
        TRawValue dll;
        if (ReadValue(opened, "DllName", dll)) e.data = CheckValueText(dll.type, dll.bytes);
        e.fix = TCheckFix::Remove;
        // A DLL is named here and not a command, so the name is quoted to keep its blanks. An
        // empty name passes an empty line instead of a pair of quotes.
        const std::string command = '"' + e.data + '"';
        out.AddCommand(std::move(e), e.data.empty() ? std::string() : command);
    }
}

void ListAppInit(TLister& out) {
    const std::string key = Path(kNtCurrentVersion, "Windows");
    TRawValue value;
    if (!ReadValue(OpenKey(kHklm, key), "AppInit_DLLs", value)) return;
    TCheckEntry e = ValueEntry(TCheckGroup::AppInit, kHklm, key, value);
    // An empty list loads nothing and is the ordinary state, so it makes no entry.
    if (Trim(e.data).empty()) return;
    e.fix = TCheckFix::Reset;
    e.resetType = REG_SZ;
    // The first of the DLLs, which the list is separated by blanks or commas.
    std::string first = Trim(e.data);
    // For "one.dll,two.dll" this leaves one.dll as the target. The whole list stays in the entry's
    // data, so the second DLL is still seen, but the maker and the file's verdict are those of the
    // first.
    const size_t cut = first.find_first_of(", ");
    if (cut != std::string::npos) first.resize(cut);
    out.AddCommand(std::move(e), '"' + first + '"');
}

// Values naming classes: by their name (hooks, toolbars) or their data.
void ListClassValues(TLister& out, TCheckGroup group, const std::string& root, const std::string& key,
                     bool classInName) {
    for (const TRawValue& value : ReadValues(OpenKey(root, key))) {
        TCheckEntry e = ValueEntry(group, root, key, value);
        e.classId = classInName ? value.name : Trim(e.data);
        // A value that names no class is still listed. With the id cleared, ClassServer gives an
        // Empty target and Finish asks the recognizer nothing about a class.
        if (!IsClassId(e.classId)) e.classId.clear();
        e.fix = TCheckFix::Remove;
        out.AddClass(std::move(e));
    }
}

void ListShellHooks(TLister& out) {
    // The flag follows how each key is laid out: the hooks and the task scheduler name the class
    // in the value's name, while the delay-load key has a plain name and keeps the class in the
    // data.
    ListClassValues(out, TCheckGroup::ShellHooks, kHklm, Path(kCurrentVersion, "Explorer\\ShellExecuteHooks"), true);
    ListClassValues(out, TCheckGroup::ShellHooks, kHklm, Path(kCurrentVersion, "ShellServiceObjectDelayLoad"), false);
    ListClassValues(out, TCheckGroup::ShellHooks, kHklm, Path(kCurrentVersion, "Explorer\\SharedTaskScheduler"), true);
}

void ListActiveSetup(TLister& out) {
    const std::string components = "Software\\Microsoft\\Active Setup\\Installed Components";
    for (const char* root : kBothRoots) {
        const RegKey all = OpenKey(root, components);
        size_t listed = 0;
        for (const std::string& name : all.ChildNames()) {
            // Counts every component looked at, with or without a StubPath, so the bound is on the
            // registry work and not just on the entries made.
            if (++listed > kMaxListed) break;
            RegKey opened;
            if (!opened.OpenChild(all.get(), name)) continue;
            TRawValue stub;
            if (!ReadValue(opened, "StubPath", stub)) continue;
            // The place is the StubPath value and not the component's key, so the fix concerns the
            // command alone and leaves the rest of the component's registration out of it.
            TCheckEntry e = ValueEntry(TCheckGroup::ActiveSetup, root, Path(components, name), stub);
            e.name = name;
            TRawValue title;
            if (ReadValue(opened, "", title) && IsTextType(title.type)) {
                const std::string text = CheckValueText(title.type, title.bytes);
                // The component's title comes first for the reader, and its key name stays after
                // it, since several components may share one title.
                if (!text.empty()) e.name = text + " " + name;
            }
            if (Trim(e.data).empty()) continue;
            e.fix = TCheckFix::Remove;
            const std::string command = e.data;
            out.AddCommand(std::move(e), command);
        }
    }
}

void ListServices(TLister& out) {
    if (!IsNtFamily()) return;
    const RegKey services = OpenKey(kHklm, kServices);
    size_t listed = 0;
    for (const std::string& name : services.ChildNames()) {
        if (++listed > kMaxListed) break;
        RegKey service;
        if (!service.OpenChild(services.get(), name)) continue;
        TRawValue start, image;
        // A service without a proper four-byte Start value cannot be told to start by itself, and
        // is passed over.
        if (!ReadValue(service, "Start", start) || start.type != REG_DWORD || start.bytes.size() != 4) continue;
        const DWORD how = static_cast<unsigned char>(start.bytes[0]);
        // The number is stored low byte first, so the other three bytes must be zero for the first
        // to be the whole value. This also keeps how between 0 and 2, which the index into kHow
        // relies on.
        if (how > 2 || start.bytes[1] || start.bytes[2] || start.bytes[3]) continue;  // demand-started, disabled
        // Start is the place because it is the value the fix sets. The program comes from other
        // values and is passed to AddCommand separately, so the entry's data is the start type and
        // not the path.
        TCheckEntry e = ValueEntry(TCheckGroup::Services, kHklm, Path(kServices, name), start);
        e.name = name;
        TRawValue display;
        if (ReadValue(service, "DisplayName", display) && IsTextType(display.type)) {
            const std::string text = CheckValueText(display.type, display.bytes);
            if (!text.empty() && text != name) e.name = text + " (" + name + ")";
        }
        static const char* const kHow[] = {"boot", "system", "automatic"};
        std::string command;
        if (ReadValue(service, "ImagePath", image)) command = CheckValueText(image.type, image.bytes);
        RegKey parameters;
        TRawValue dll;
        // A service that lives in a DLL has a shared host program as its ImagePath, which says
        // nothing of whose service it is. ServiceDll therefore replaces it as the target, quoted
        // because it is a path without arguments.
        if (parameters.OpenChild(service.get(), "Parameters") && ReadValue(parameters, "ServiceDll", dll) &&
            IsTextType(dll.type)) {
            command = '"' + CheckValueText(dll.type, dll.bytes) + '"';
        }
        e.note = std::string("Starts: ") + kHow[how] + ". Fixing it sets it to disabled (Start=4).";
        e.fix = TCheckFix::Reset;
        e.resetType = REG_DWORD;
        e.resetData = "4";
        out.AddCommand(std::move(e), command);
    }
}

void ListBrowserObjects(TLister& out) {
    const std::string helpers = Path(kCurrentVersion, "Explorer\\Browser Helper Objects");
    for (const char* root : kBothRoots) {
        for (const std::string& name : OpenKey(root, helpers).ChildNames()) {
            TCheckEntry e = KeyEntry(TCheckGroup::BrowserHelpers, root, Path(helpers, name));
            // A key whose name is no class id is listed too, with its name as data but with no
            // class to look up.
            if (IsClassId(name)) e.classId = name;
            e.data = name;
            e.fix = TCheckFix::Remove;
            out.AddClass(std::move(e));
        }
        ListClassValues(out, TCheckGroup::Toolbars, root, Path(kExplorer, "Toolbar"), true);
        for (const char* bar : {"WebBrowser", "ShellBrowser", "Explorer"})
            ListClassValues(out, TCheckGroup::Toolbars, root, Path(kExplorer, std::string("Toolbar\\") + bar), true);

        const std::string extensions = Path(kExplorer, "Extensions");
        const RegKey all = OpenKey(root, extensions);
        for (const std::string& name : all.ChildNames()) {
            RegKey opened;
            if (!opened.OpenChild(all.get(), name)) continue;
            TCheckEntry e = KeyEntry(TCheckGroup::BrowserExtensions, root, Path(extensions, name));
            std::string command;
            // The order of the names settles ties: Exec is taken before Script, and ClsidExtension
            // before BandCLSID. A button with the text Go and the program a.exe gets the data
            // "ButtonText=Go; Exec=a.exe".
            for (const char* v : {"ButtonText", "MenuText", "Exec", "Script", "ClsidExtension", "BandCLSID"}) {
                TRawValue value;
                if (!ReadValue(opened, v, value) || !IsTextType(value.type)) continue;
                const std::string text = CheckValueText(value.type, value.bytes);
                if (text.empty()) continue;
                if (!e.data.empty()) e.data += "; ";
                e.data += std::string(v) + "=" + text;
                if (command.empty() && (SameName(v, "Exec") || SameName(v, "Script"))) command = text;
                if (e.classId.empty() && (SameName(v, "ClsidExtension") || SameName(v, "BandCLSID")) && IsClassId(text))
                    e.classId = text;
            }
            e.fix = TCheckFix::Remove;
            // A command says directly what starts, so it is preferred to the class's server. The
            // class id stays in the entry either way, and Finish still looks it up.
            if (!command.empty())
                out.AddCommand(std::move(e), command);
            else
                out.AddClass(std::move(e));
        }
    }
    ListClassValues(out, TCheckGroup::UrlSearchHooks, kHkcu, Path(kExplorer, "URLSearchHooks"), true);

    const std::string units = "Software\\Microsoft\\Code Store Database\\Distribution Units";
    const RegKey all = OpenKey(kHklm, units);
    for (const std::string& name : all.ChildNames()) {
        TCheckEntry e = KeyEntry(TCheckGroup::ActiveX, kHklm, Path(units, name));
        RegKey info;
        // CODEBASE is where the control was downloaded from. It is shown as the entry's data only;
        // the target comes from the class. A unit without it is listed with empty data.
        if (info.OpenSteps(HKEY_LOCAL_MACHINE, Path(Path(units, name), "DownloadInformation"))) {
            TRawValue base;
            if (ReadValue(info, "CODEBASE", base)) e.data = CheckValueText(base.type, base.bytes);
        }
        if (IsClassId(name)) e.classId = name;
        e.fix = TCheckFix::Remove;
        out.AddClass(std::move(e));
    }
}


void ListProtocols(TLister& out) {
    for (const char* kind : {"Handler", "Filter"}) {
        const std::string key = std::string("PROTOCOLS\\") + kind;
        const RegKey all = OpenKey(kHkcr, key);
        size_t listed = 0;
        for (const std::string& name : all.ChildNames()) {
            if (++listed > kMaxListed) break;
            RegKey opened;
            if (!opened.OpenChild(all.get(), name)) continue;
            TRawValue clsid;
            // A handler or filter without a class in text form has no server to show, and is
            // passed over.
            if (!ReadValue(opened, "CLSID", clsid) || !IsTextType(clsid.type)) continue;
            TCheckEntry e = KeyEntry(TCheckGroup::Protocols, kHkcr, Path(key, name));
            e.data = CheckValueText(clsid.type, clsid.bytes);
            e.classId = IsClassId(Trim(e.data)) ? Trim(e.data) : std::string();
            e.fix = TCheckFix::Remove;
            // The target is needed before AddClass finds it, to decide whether to list the handler
            // at all. The system registers many of its own, and these would bury the few that
            // others added.
            e.target = out.ClassServer(e.classId);
            if (out.IsSystemsOwn(e.target)) continue;
            out.AddClass(std::move(e));
        }
    }
}

void ListBrowserPages(TLister& out) {
    for (const char* root : kBothRoots) {
        const std::string main = Path(kExplorer, "Main");
        const RegKey opened = OpenKey(root, main);
        for (const char* name : {"Start Page", "Search Page", "Search Bar", "Default_Page_URL", "Default_Search_URL",
                                 "Local Page", "Start Page Redirect Cache"}) {
            TRawValue value;
            if (!ReadValue(opened, name, value)) continue;
            TCheckEntry e = ValueEntry(TCheckGroup::BrowserPages, root, main, value);
            // The browser needs some start page, so this one is set to a blank page; the other
            // values can be absent and are removed.
            if (SameName(name, "Start Page")) {
                e.fix = TCheckFix::Reset;
                e.resetType = REG_SZ;
                e.resetData = "about:blank";
            } else {
                e.fix = TCheckFix::Remove;
            }
            out.AddPlain(std::move(e));
        }
        const std::string search = Path(kExplorer, "Search");
        // These two values live in a key of their own beside Main, and are listed in the same
        // group with that key as their place.
        const RegKey searchKey = OpenKey(root, search);
        for (const char* name : {"SearchAssistant", "CustomizeSearch"}) {
            TRawValue value;
            if (!ReadValue(searchKey, name, value)) continue;
            TCheckEntry e = ValueEntry(TCheckGroup::BrowserPages, root, search, value);
            e.fix = TCheckFix::Remove;
            out.AddPlain(std::move(e));
        }
    }
}

void ListProxy(TLister& out) {
    const RegKey settings = OpenKey(kHkcu, kInternetSettings);
    TRawValue enable;
    // On means a four-byte number other than zero. A missing value, or one of another type or
    // size, counts as off.
    const bool on = ReadValue(settings, "ProxyEnable", enable) && enable.type == REG_DWORD && enable.bytes.size() == 4 &&
                    enable.bytes != std::string(4, '\0');
    for (const char* name : {"ProxyServer", "AutoConfigURL"}) {
        TRawValue value;
        if (!ReadValue(settings, name, value)) continue;
        TCheckEntry e = ValueEntry(TCheckGroup::Proxy, kHkcu, kInternetSettings, value);
        if (Trim(e.data).empty()) continue;
        // ProxyEnable governs the fixed proxy only. A configuration script is used without it, so
        // AutoConfigURL gets no such note.
        if (SameName(name, "ProxyServer")) e.note = on ? "The proxy is in use." : "The proxy is set but not in use.";
        e.fix = TCheckFix::Remove;
        out.AddPlain(std::move(e));
    }
}

// A domain in the trusted zone (2) for any scheme.
bool IsTrusted(const RegKey& key) {
    // The values are named by scheme, such as http or *, and the names are not looked at: one
    // scheme in the zone is enough. The length 4 is given to the string because its zero bytes
    // would otherwise end it after the first.
    for (const TRawValue& value : ReadValues(key))
        if (value.type == REG_DWORD && value.bytes.size() == 4 && value.bytes == std::string("\x02\0\0\0", 4))
            return true;
    return false;
}

void ListTrustedSites(TLister& out) {
    for (const char* root : kBothRoots) {
        for (const char* map : {"ZoneMap\\Domains", "ZoneMap\\EscDomains"}) {
            const std::string domains = Path(kInternetSettings, map);
            const RegKey all = OpenKey(root, domains);
            size_t listed = 0;
            for (const std::string& name : all.ChildNames()) {
                if (++listed > kMaxListed) break;
                RegKey domain;
                if (!domain.OpenChild(all.get(), name)) continue;
                // The zone map keeps a domain as a key and its subdomain as a key below it, so two
                // levels are read. The domain and each subdomain are judged apart, since either
                // may be trusted without the other.
                std::vector<std::string> trusted;
                if (IsTrusted(domain)) trusted.push_back(name);
                for (const std::string& sub : domain.ChildNames()) {
                    RegKey below;
                    if (below.OpenChild(domain.get(), sub) && IsTrusted(below)) trusted.push_back(name + "\\" + sub);
                }
                for (const std::string& site : trusted) {
                    TCheckEntry e = KeyEntry(TCheckGroup::TrustedSites, root, Path(domains, site));
                    const TPathSplit split = SplitAtLastBackslash(site);
                    e.name = split.folder.empty() ? site : std::string(split.name) + "." + std::string(split.folder);
                    e.data = e.name;
                    e.fix = TCheckFix::Remove;
                    out.AddPlain(std::move(e));
                }
            }
        }
    }
}

void ListHosts(TLister& out) {
    const std::string path = HostsFilePath();
    if (path.empty()) return;
    std::string bytes;
    bool cut = false;
    if (!ReadFileHead(path, kMaxHostsFileLength, bytes, cut)) return;
    THostsFile hosts = ReadHostsRedirects(bytes);
    // ReadFileHead already stops at the same length, so the parser cannot tell that the file went
    // on. Its own mark covers the bounds on entries and names; either one means that the list is
    // incomplete.
    hosts.cut = hosts.cut || cut;
    for (const THostsEntry& h : hosts.entries) {
        if (h.kind != THostsEntryKind::Redirect) continue;
        TCheckEntry e;
        e.group = TCheckGroup::Hosts;
        e.placeKind = TCheckPlaceKind::FileLine;
        e.file = path;
        e.line = h.line;
        // The name is the line as stored, comment included, and the data is only what it maps: the
        // address, then the names with single blanks between them.
        e.name = h.text;
        e.data = h.address;
        for (const std::string& name : h.names) e.data += " " + name;
        e.fix = TCheckFix::Remove;
        if (hosts.cut) e.note = "The hosts file is longer than the check reads; only its beginning is listed.";
        out.AddPlain(std::move(e));
    }
}

constexpr char kNetworkNote[] =
    "Listed only: a wrong fix here cuts the machine off the network. Repair it with the system's own tools.";

// None of these entries gets a fix. The providers form a chain, and taking one registration out
// without mending the rest would break the connections that pass through it.
void ListWinsock(TLister& out) {
    if (!IsNtFamily()) return;
    const std::string winsock = Path(kServices, "WinSock2\\Parameters");
    const std::string protocols = Path(winsock, "Protocol_Catalog9\\Catalog_Entries");
    const RegKey all = OpenKey(kHklm, protocols);
    size_t listed = 0;
    for (const std::string& name : all.ChildNames()) {
        if (++listed > kMaxListed) break;
        RegKey opened;
        if (!opened.OpenChild(all.get(), name)) continue;
        TRawValue packed;
        if (!ReadValue(opened, "PackedCatalogItem", packed)) continue;
        const TCatalogItem item = ReadPackedCatalogItem(packed.bytes);
        TCheckEntry e = KeyEntry(TCheckGroup::Winsock, kHklm, Path(protocols, name));
        // The protocol's name is what a user can recognize; the key's own name stands in when the
        // item holds none.
        e.name = item.protocolName.empty() ? name : item.protocolName;
        // The packed item is a binary structure that holds the path in the code page, unlike the
        // text values, so it is converted to the program's path encoding here.
        e.data = PathOfAnsi(item.providerPath);
        e.note = kNetworkNote;
        if (!item.whole) e.note = std::string("The entry is not laid out as the system writes it. ") + kNetworkNote;
        const std::string command = '"' + e.data + '"';
        out.AddCommand(std::move(e), command);
    }
    const std::string spaces = Path(winsock, "NameSpace_Catalog5\\Catalog_Entries");
    const RegKey names = OpenKey(kHklm, spaces);
    for (const std::string& name : names.ChildNames()) {
        RegKey opened;
        if (!opened.OpenChild(names.get(), name)) continue;
        TRawValue library, display;
        // Without a library path in text form there is no provider to show. The catalog key's own
        // name remains the entry's name when DisplayString is absent or not text.
        if (!ReadValue(opened, "LibraryPath", library) || !IsTextType(library.type)) continue;
        TCheckEntry e = KeyEntry(TCheckGroup::NameSpace, kHklm, Path(spaces, name));
        if (ReadValue(opened, "DisplayString", display) && IsTextType(display.type))
            e.name = CheckValueText(display.type, display.bytes);
        e.data = CheckValueText(library.type, library.bytes);
        e.note = kNetworkNote;
        const std::string command = '"' + e.data + '"';
        out.AddCommand(std::move(e), command);
    }
}

void ListDnsServers(TLister& out) {
    if (!IsNtFamily()) return;
    const std::string parameters = Path(kServices, "Tcpip\\Parameters");
    // Used for the machine-wide settings and then for each network interface, since a server set
    // on one interface appears only under that interface's key. An empty NameServer means that
    // none was set by hand, and is not listed.
    const auto add = [&out](const std::string& key, const RegKey& opened) {
        TRawValue value;
        if (!ReadValue(opened, "NameServer", value) || !IsTextType(value.type)) return;
        TCheckEntry e = ValueEntry(TCheckGroup::DnsServers, kHklm, key, value);
        if (Trim(e.data).empty()) return;
        e.note = kNetworkNote;
        out.AddPlain(std::move(e));
    };
    const RegKey tcpip = OpenKey(kHklm, parameters);
    add(parameters, tcpip);
    const std::string interfaces = Path(parameters, "Interfaces");
    const RegKey all = OpenKey(kHklm, interfaces);
    for (const std::string& name : all.ChildNames()) {
        RegKey opened;
        if (opened.OpenChild(all.get(), name)) add(Path(interfaces, name), opened);
    }
}

using TGroupLister = void (*)(TLister&);

// The groups' listers; several groups share one.
struct TGroupListing {
    // The lowest group the lister makes. A lister that makes several must have them follow one
    // another in TCheckGroup, up to the next row's first.
    TCheckGroup first;
    TGroupLister list;
};
// The rows must stay in the order of TCheckGroup, because ListingOf takes the last row that does
// not lie beyond the group asked for. A row out of order would send a group to the wrong lister.
constexpr TGroupListing kListings[] = {
    {TCheckGroup::Run, ListRun},
    {TCheckGroup::IniFiles, ListIniFiles},
    {TCheckGroup::StartupFolder, ListStartupFolders},
    {TCheckGroup::Winlogon, ListWinlogon},
    {TCheckGroup::AppInit, ListAppInit},
    {TCheckGroup::ShellHooks, ListShellHooks},
    {TCheckGroup::ActiveSetup, ListActiveSetup},
    {TCheckGroup::Services, ListServices},
    {TCheckGroup::BrowserHelpers, ListBrowserObjects},  // and toolbars, extensions, hooks, ActiveX
    {TCheckGroup::Protocols, ListProtocols},
    {TCheckGroup::BrowserPages, ListBrowserPages},
    {TCheckGroup::Proxy, ListProxy},
    {TCheckGroup::TrustedSites, ListTrustedSites},
    {TCheckGroup::Hosts, ListHosts},
    {TCheckGroup::Winsock, ListWinsock},  // and the name-space catalog
    {TCheckGroup::DnsServers, ListDnsServers},
};

// The lister that makes a group's entries.
const TGroupListing* ListingOf(TCheckGroup group) {
    // Toolbars has no row of its own: the last first at or before it is BrowserHelpers, whose
    // lister also makes the toolbars. Null comes back only for a group that lies before every row.
    const TGroupListing* found = nullptr;
    for (const TGroupListing& l : kListings)
        if (static_cast<int>(l.first) <= static_cast<int>(group)) found = &l;
    return found;
}

}  // namespace

TSystemCheck::TSystemCheck(const TRecognizer& recognizer, const TCheckBaseline* baseline, TCheckHost& host,
                           const TExclusions* exclusions)
    : recognizer_(recognizer), baseline_(baseline), host_(host), exclusions_(exclusions) {}

// Finish asks the exclusions about each entry in this form, so what is stored for an ignored entry
// has to be made here too, or the two would not match.
TFinding AsFinding(const TCheckEntry& entry) {
    TFinding finding;
    finding.kind = TFindingKind::Autostart;
    finding.path = CheckEntryPlace(entry);
    finding.checksum = CheckEntryFingerprint(entry);
    return finding;
}

std::vector<TCheckEntry> TSystemCheck::Run() {
    // A fresh lister for each run, so makers and system files are looked at anew and a file
    // replaced since the last run is not judged by an old answer.
    TLister lister(recognizer_, baseline_, exclusions_, host_);
    for (const TGroupListing& listing : kListings) {
        // A lister that makes several groups is announced once, by its first group; the host hears
        // nothing separate for the others.
        host_.CheckGroupBegins(listing.first);
        listing.list(lister);
        host_.CheckYield();
    }
    // Browser helpers, toolbars and extensions are made once per registry root and so come out
    // interleaved. The stable sort brings each group together and keeps the order in which its own
    // entries were found.
    std::vector<TCheckEntry> entries = std::move(lister.Entries());
    // Listers that make several groups make them in their own order.
    std::stable_sort(entries.begin(), entries.end(), [](const TCheckEntry& a, const TCheckEntry& b) {
        return static_cast<int>(a.group) < static_cast<int>(b.group);
    });
    return entries;
}

// Runs the whole lister that the group belongs to and keeps only the entries asked for. Asking for
// Toolbars therefore also reads the helpers and extensions, and the host may be called for yields
// on entries that are then dropped.
std::vector<TCheckEntry> TSystemCheck::RunGroup(TCheckGroup group) {
    TLister lister(recognizer_, baseline_, exclusions_, host_);
    const TGroupListing* listing = ListingOf(group);
    if (!listing) return {};
    host_.CheckGroupBegins(group);
    listing->list(lister);
    std::vector<TCheckEntry> entries;
    for (TCheckEntry& e : lister.Entries())
        if (e.group == group) entries.push_back(std::move(e));
    return entries;
}

}  // namespace tw
