#pragma once
// One entry of the system check: a place that starts a program or holds a
// browser setting, what it holds, what it starts, who made that, and what
// the program has to say of it. The check (check/SystemCheck.h) makes
// them; the page, the log, the baseline, the fixes and the guard read
// them. Portable: no Windows header.
//
// Every text is the program's text (UTF-8 on the NT family), so a name in
// any script is shown, compared and kept as it is.

#include "check/CommandTarget.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

enum class TCheckGroup {
    Run,                // Run, RunOnce, RunOnceEx, RunServices, RunServicesOnce, the policies' Run
    IniFiles,           // win.ini load= and run=, system.ini shell= (Windows 98)
    StartupFolder,      // the user's and all users' Startup folders
    Winlogon,           // Shell, Userinit, Notify
    AppInit,            // AppInit_DLLs
    ShellHooks,         // ShellExecuteHooks, ShellServiceObjectDelayLoad, SharedTaskScheduler
    ActiveSetup,        // Installed Components' StubPath
    Services,           // services and drivers that start by themselves (NT family)
    BrowserHelpers,     // browser helper objects
    Toolbars,
    BrowserExtensions,  // buttons and menu items
    UrlSearchHooks,
    ActiveX,            // downloaded ActiveX controls
    Protocols,          // protocol handlers and filters that are not the system's own
    BrowserPages,       // start, search and default pages
    Proxy,
    TrustedSites,
    Hosts,              // lines of the hosts file that send a name elsewhere
    Winsock,            // the protocol catalog's providers: listed, never fixed
    NameSpace,          // the name-space catalog's providers: listed, never fixed
    DnsServers,         // servers set by hand: listed, never fixed
};
inline constexpr int kCheckGroupCount = static_cast<int>(TCheckGroup::DnsServers) + 1;

// The group's heading, as the page and the log show it.
const char* CheckGroupName(TCheckGroup group);
// The group's word in the log and the baseline ("Run", "Hosts", ...).
const char* CheckGroupWord(TCheckGroup group);

enum class TCheckPlaceKind {
    Value,      // a registry value: root, key, value name
    Key,        // a registry key: root and key, its own name last
    File,       // a file: the Startup folders' files and shortcuts
    FileLine,   // one line of a file: the hosts file's, win.ini's, system.ini's
};

enum class TCheckVerdict {
    None,       // nothing to say
    KnownPest,  // the database knows the file it starts, or its class
    New,        // not in the baseline
    Changed,    // in the baseline, with other data
};
const char* CheckVerdictText(TCheckVerdict verdict);

// What Fix does with an entry.
enum class TCheckFix {
    None,    // listed only: a wrong fix would do more harm than the entry
    Remove,  // the value, key, file or line is taken away, a copy held first
    Reset,   // the value is set to resetData (the system's own default), a copy held first
};

struct TCheckEntry {
    TCheckGroup group = TCheckGroup::Run;
    TCheckPlaceKind placeKind = TCheckPlaceKind::Value;
    std::string rootName;   // Value, Key: "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"
    std::string keyPath;    // Value: the key holding it; Key: the key itself
    std::string valueName;  // Value: its name (empty: the key's default value)
    std::string file;       // File, FileLine: the file's full path
    size_t line = 0;        // FileLine: from 1
    std::string name;       // the entry's own name, as the page's first column shows it
    std::string data;       // what is stored, as text (a number in decimal; bytes in hex)
    // The class an entry names (a browser helper object's {CLSID}), when
    // it names one; its InprocServer32 is the target.
    std::string classId;
    TCommandTarget target;  // the file the entry starts; state Empty when it starts none
    std::string maker;      // the target's CompanyName, or empty
    TCheckVerdict verdict = TCheckVerdict::None;
    std::string pest;       // KnownPest: the database's description
    TCheckFix fix = TCheckFix::None;
    // Reset: the value's type (1 REG_SZ, 2 REG_EXPAND_SZ, 4 REG_DWORD)
    // and data as text, which Fix writes in place of what was there.
    unsigned long resetType = 0;
    std::string resetData;
    std::string note;       // why an entry that is listed only is not fixed, or another word for the user
};

// Where the entry is, whole and exactly: root, key and value name; the
// file; the file and its line's text. What a baseline and an exclusion
// name it by ("HKEY_LOCAL_MACHINE\...\Run\name", "C:\...\hosts: 1.2.3.4 x").
std::string CheckEntryPlace(const TCheckEntry& entry);
// What the entry holds, to tell whether it changed: its data as stored and
// the class it names, as a checksum (32 hex digits).
std::string CheckEntryFingerprint(const TCheckEntry& entry);

// One line of the log: verdict, group, place, data, target, maker, each
// part on one line however the stored data reads (line breaks and tabs
// shown as escapes).
std::string CheckLogLine(const TCheckEntry& entry);

// The saved log, in the saved report's form (CR LF, one line an entry,
// grouped in group order).
struct TCheckLogHeading {
    std::string when;
    std::string programVersion;
    std::string databaseText;  // "Database: <date>, <n> signatures" as the report says it
    std::string baselineText;  // when the baseline was saved, or that there is none
};
std::string RenderCheckLog(const TCheckLogHeading& heading, const std::vector<TCheckEntry>& entries);

// The log's database line, and the page's word, when the database cannot
// be used: the entries are listed all the same, but none can be known.
inline constexpr char kNoDatabaseLine[] = "Database: could not be used; no entry is marked as a known pest";
inline constexpr char kNoDatabaseNote[] = "no usable database";

// Whether the entry is flagged: a known pest, or new or changed since the baseline.
inline bool IsFlagged(const TCheckEntry& entry) { return entry.verdict != TCheckVerdict::None; }

}  // namespace tw
