// The system check on a planted system under Wine: one entry in each group
// in the real registry and the real files of a prefix of its own, each
// listed with the file it starts and that file's maker; the database's test
// pest and test class known; the baseline's new and changed; a hostile
// table of stored data read within bounds.
#include "base/Text.h"
#include "base/FileIo.h"
#include "check/CheckRegistry_win.h"
#include "check/HostsPath_win.h"
#include "check/SystemCheck.h"
#include "engine/Exclusions.h"
#include "engine/ScanEngine.h"
#include "refdb/Lookup.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"
#include "win/Com.h"
#include "win/ProgramDir.h"
#include "TestSupport.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <map>

namespace twtest {
namespace {

// Listed in the database that SetUp builds; kOtherClass is not. Both are registered to the same
// file, so a difference in verdict can come only from the class id.
constexpr char kPestClass[] = "{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}";
constexpr char kOtherClass[] = "{5A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";
// Has no root key, so the same path serves under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

std::string Fixture(const char* name) { return tw::ProgramDirectoryOfExe() + name; }

// An empty name writes the key's default value, which is where InprocServer32 holds its file. The
// ASSERTs end just this function: after a failure the calling test goes on.
void SetText(HKEY root, const std::string& key, const std::string& name, const std::string& text,
             DWORD type = REG_SZ) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS) << key;
    // The size counts the closing NUL, as the registry expects of text. SetRaw is there for data
    // that breaks this rule.
    ASSERT_EQ(RegSetValueExA(k, name.empty() ? nullptr : name.c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

// Stores the bytes untouched: no terminator is added and an odd length is allowed. The W call
// takes text as UTF-16, so it must come with two bytes a character. The name is wide because one
// case has letters outside the code page.
void SetRaw(HKEY root, const std::string& key, const std::wstring& name, DWORD type, const std::string& bytes) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS) << key;
    ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

void SetDword(HKEY root, const std::string& key, const std::string& name, DWORD value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(k);
}

// Widens the strings byte by byte, which is right for ASCII paths only. Returns false when the
// shell link object cannot be made, has no IPersistFile or does not save.
bool MakeShortcut(const std::string& link, const std::string& target, const std::string& arguments) {
    // Declared first so that it is destroyed last, after both interface references below.
    const tw::ComApartment apartment;
    tw::ComRef<IShellLinkW> shell;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(shell.put()))))
        return false;
    shell->SetPath(std::wstring(target.begin(), target.end()).c_str());
    shell->SetArguments(std::wstring(arguments.begin(), arguments.end()).c_str());
    tw::ComRef<IPersistFile> file = tw::QueryAs<IPersistFile>(shell.get());
    return file && SUCCEEDED(file->Save(std::wstring(link.begin(), link.end()).c_str(), TRUE));
}

std::string StartupFolder(int csidl) {
    char path[MAX_PATH] = {};
    // The flag makes the folder if the prefix has none yet. The zeroed buffer turns a failed call
    // into an empty string.
    SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path);
    return path;
}

// What one planted entry must be listed as.
struct Expected {
    const char* name;  // the test's name of the case
    tw::TCheckGroup group;
    std::string place;       // CheckEntryPlace, exactly
    std::string targetName;  // the file it starts, its own name; empty: starts nothing known
    // Empty means not compared, unlike an empty targetName, which demands that no file is named.
    std::string maker;
    tw::TCheckVerdict verdict;
    tw::TCheckFix fix;
};

// Each test gets a new folder with copies of both programs and a database that knows one of them.
// The registry and the Windows folder are shared by the tests of a prefix, so Check may list more
// than a test planted.
class SystemCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        pest = dir.Path("Pest Folder\\TestPest.exe");
        other = dir.Path("OtherMakerPest.exe");
        CreateDirectoryA(dir.Path("Pest Folder").c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(Fixture("TestPest.exe").c_str(), pest.c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(Fixture("OtherMakerPest.exe").c_str(), other.c_str(), FALSE));
        // Has to follow the copying, because the checksum is taken from the copied file; so it
        // fits whatever build of TestPest.exe is at hand. OtherMakerPest.exe is left out, so its
        // entries get no verdict from their file.
        tw::FillTables("[Files]\r\nTestPest.exe=Test pest\r\n[Checksums]\r\nTestPest.exe=" + tw::FileMd5(pest) +
                           "\r\n[Registry]\r\n" + std::string(kPestClass) + "=Test class\r\n",
                       db);
    }

    // Reads the system anew at each call, so a test can change the registry between two calls and
    // compare. The recognizer and the host are locals that last until Run has returned.
    std::vector<tw::TCheckEntry> Check(const tw::TCheckBaseline* baseline = nullptr,
                                       const tw::TExclusions* exclusions = nullptr) {
        const tw::TRecognizer recognizer(db, nullptr);
        tw::TCheckHost host;
        tw::TSystemCheck check(recognizer, baseline, host, exclusions);
        return check.Run();
    }

    // The pointer leads into the caller's vector and lasts no longer than it does; null means that
    // no entry has this place.
    static const tw::TCheckEntry* Find(const std::vector<tw::TCheckEntry>& entries, const std::string& place) {
        for (const tw::TCheckEntry& e : entries)
            if (tw::SameName(tw::CheckEntryPlace(e), place)) return &e;
        return nullptr;
    }

    TempDir dir;
    std::string pest, other;
    tw::ReferenceDatabase db;
};

TEST_F(SystemCheckTest, EachGroupListsItsPlantedEntry) {
    // Places start with the full root name, while the keys handed to SetText and SetDword go
    // without it.
    const std::string hklm = "HKEY_LOCAL_MACHINE\\", hkcu = "HKEY_CURRENT_USER\\";
    const std::string run = std::string(kCurrentVersion) + "\\Run";
    const std::string winlogon = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
    const std::string bho = std::string(kCurrentVersion) + "\\Explorer\\Browser Helper Objects";
    const std::string hooks = std::string(kCurrentVersion) + "\\Explorer\\ShellExecuteHooks";
    const std::string setup = "Software\\Microsoft\\Active Setup\\Installed Components\\{TarnwickTest}";
    const std::string service = "SYSTEM\\CurrentControlSet\\Services\\TarnwickTestService";
    const std::string main = "Software\\Microsoft\\Internet Explorer\\Main";
    const std::string toolbar = "Software\\Microsoft\\Internet Explorer\\Toolbar";
    const std::string settings = std::string(kCurrentVersion) + "\\Internet Settings";
    const std::string trusted = settings + "\\ZoneMap\\Domains\\search.example";
    const std::string protocol = "PROTOCOLS\\Handler\\tarnwick-test";
    const std::string units = "Software\\Microsoft\\Code Store Database\\Distribution Units\\" + std::string(kOtherClass);
    const std::string notify = winlogon + "\\Notify\\TarnwickTest";
    const std::string tcpip = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

    // Who starts what: the test pest, a program of another maker, notepad.
    SetText(HKEY_CURRENT_USER, run, "Tarnwick pest", "\"" + pest + "\" /silent");
    SetText(HKEY_LOCAL_MACHINE, run, "Notes", "notepad.exe");
    SetText(HKEY_CURRENT_USER, std::string(kCurrentVersion) + "\\Policies\\Explorer\\Run", "1", other);
    SetText(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kOtherClass + "\\InprocServer32", "", other);
    // The known class is registered to a file the database does not list, so the verdict KnownPest
    // for the browser helper rests on the class id alone.
    SetText(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kPestClass + "\\InprocServer32", "", other);
    // A browser helper is a subkey named after its class, and writing an empty default value
    // creates it. The hooks on the next line are values named after the class, in one shared key.
    SetText(HKEY_LOCAL_MACHINE, bho + "\\" + kPestClass, "", "");
    SetText(HKEY_LOCAL_MACHINE, hooks, kOtherClass, "");
    // Explorer.exe is the usual shell; the table expects the program behind it as the target, and
    // Reset instead of Remove.
    SetText(HKEY_LOCAL_MACHINE, winlogon, "Shell", "Explorer.exe \"" + other + "\"");
    SetText(HKEY_LOCAL_MACHINE, notify, "DllName", other);
    SetText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "AppInit_DLLs", other);
    SetText(HKEY_LOCAL_MACHINE, setup, "StubPath", "\"" + other + "\" /install");
    SetText(HKEY_LOCAL_MACHINE, service, "ImagePath", "\"" + other + "\" -service", REG_EXPAND_SZ);
    // Start 2 is an automatic start. The entry's place is this Start value, while its file comes
    // from ImagePath.
    SetDword(HKEY_LOCAL_MACHINE, service, "Start", 2);
    SetText(HKEY_CURRENT_USER, main, "Start Page", "http://search.example/");
    SetText(HKEY_CURRENT_USER, toolbar, kOtherClass, "");
    SetText(HKEY_CURRENT_USER, settings, "ProxyServer", "10.9.8.7:8080");
    // Zone 2 is Internet Explorer's zone of trusted sites; the value is named after the scheme.
    SetDword(HKEY_CURRENT_USER, trusted, "http", 2);
    SetText(HKEY_CLASSES_ROOT, protocol, "CLSID", kOtherClass);
    // The download address lies in a subkey, but the entry's place is the unit's own key. Its
    // target follows from the name of that key, a class id that leads to InprocServer32.
    SetText(HKEY_LOCAL_MACHINE, units + "\\DownloadInformation", "CODEBASE", "http://search.example/x.cab");
    SetText(HKEY_LOCAL_MACHINE, tcpip, "NameServer", "10.9.8.1");
    const std::string startup = StartupFolder(CSIDL_STARTUP);
    const std::string shortcut = startup + "\\Tarnwick test.lnk";
    ASSERT_TRUE(MakeShortcut(shortcut, other, "/tray"));
    // No readable shortcut, yet it must still be listed, without a target and with Remove as its
    // fix.
    WriteFile(startup + "\\garbage.lnk", std::string(3000, '\x7f'));
    const std::string hosts = tw::HostsFilePath();
    ASSERT_FALSE(hosts.empty());
    // Only the middle line, a redirect, becomes an entry. The other two are looked for below and
    // must be missing.
    WriteFile(hosts, "127.0.0.1 localhost\r\n10.1.2.3 www.search.example\r\n0.0.0.0 ads.example\r\n");

    const std::vector<tw::TCheckEntry> entries = Check();
    using G = tw::TCheckGroup;
    using V = tw::TCheckVerdict;
    using F = tw::TCheckFix;
    const std::string otherMaker = "Tarnwick Test Makers";
    const Expected table[] = {
        {"test pest behind a Run value", G::Run, hkcu + run + "\\Tarnwick pest", "TestPest.exe", "", V::KnownPest, F::Remove},
        {"notepad by its bare name", G::Run, hklm + run + "\\Notes", "notepad.exe", "", V::None, F::Remove},
        {"the policies' Run", G::Run, hkcu + kCurrentVersion + "\\Policies\\Explorer\\Run\\1", "OtherMakerPest.exe",
         otherMaker, V::None, F::Remove},
        {"a shortcut in the Startup folder", G::StartupFolder, shortcut, "OtherMakerPest.exe", otherMaker, V::None,
         F::Remove},
        {"a shortcut of garbage", G::StartupFolder, startup + "\\garbage.lnk", "", "", V::None, F::Remove},
        {"a Winlogon shell with a second program", G::Winlogon, hklm + winlogon + "\\Shell", "OtherMakerPest.exe",
         otherMaker, V::None, F::Reset},
        {"a Winlogon notify package", G::Winlogon, hklm + notify, "OtherMakerPest.exe", otherMaker, V::None, F::Remove},
        {"AppInit_DLLs", G::AppInit, hklm + "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows\\AppInit_DLLs",
         "OtherMakerPest.exe", otherMaker, V::None, F::Reset},
        {"a shell execute hook", G::ShellHooks, hklm + hooks + "\\" + kOtherClass, "OtherMakerPest.exe", otherMaker,
         V::None, F::Remove},
        {"an Active Setup stub", G::ActiveSetup, hklm + setup + "\\StubPath", "OtherMakerPest.exe", otherMaker, V::None,
         F::Remove},
        {"an automatic service", G::Services, hklm + service + "\\Start", "OtherMakerPest.exe", otherMaker, V::None,
         F::Reset},
        {"the test class as a browser helper", G::BrowserHelpers, hklm + bho + "\\" + kPestClass, "OtherMakerPest.exe",
         otherMaker, V::KnownPest, F::Remove},
        {"a toolbar", G::Toolbars, hkcu + toolbar + "\\" + kOtherClass, "OtherMakerPest.exe", otherMaker, V::None,
         F::Remove},
        {"a downloaded control", G::ActiveX, hklm + units, "OtherMakerPest.exe", otherMaker, V::None, F::Remove},
        {"a protocol handler", G::Protocols, "HKEY_CLASSES_ROOT\\" + protocol, "OtherMakerPest.exe", otherMaker,
         V::None, F::Remove},
        {"the start page", G::BrowserPages, hkcu + main + "\\Start Page", "", "", V::None, F::Reset},
        {"a proxy", G::Proxy, hkcu + settings + "\\ProxyServer", "", "", V::None, F::Remove},
        {"a trusted site", G::TrustedSites, hkcu + trusted, "", "", V::None, F::Remove},
        {"a hosts redirect", G::Hosts, hosts + ": 10.1.2.3 www.search.example", "", "", V::None, F::Remove},
        {"a DNS server set by hand", G::DnsServers, hklm + tcpip + "\\NameServer", "", "", V::None, F::None},
    };
    for (const Expected& x : table) {
        SCOPED_TRACE(x.name);
        const tw::TCheckEntry* e = Find(entries, x.place);
        ASSERT_NE(e, nullptr) << x.place;
        EXPECT_EQ(e->group, x.group);
        EXPECT_TRUE(tw::SameName(std::string(tw::FileNamePart(e->target.file)), x.targetName)) << e->target.file;
        if (!x.targetName.empty()) {
            EXPECT_EQ(e->target.state, tw::TTargetState::Found);
        }
        if (!x.maker.empty()) {
            EXPECT_EQ(e->maker, x.maker);
        }
        EXPECT_EQ(e->verdict, x.verdict);
        EXPECT_EQ(e->fix, x.fix);
    }
    // Blocks and the loopback are no entries; nor is a planted notepad a pest.
    EXPECT_EQ(Find(entries, hosts + ": 0.0.0.0 ads.example"), nullptr);
    EXPECT_EQ(Find(entries, hosts + ": 127.0.0.1 localhost"), nullptr);
    // The log: one line an entry, each on one line.
    tw::TCheckLogHeading heading;
    const std::string log = tw::RenderCheckLog(heading, entries);
    // The fields are joined by " | ": verdict and group, place, the stored command line, then the
    // file it starts. The command keeps its quotes and arguments; the file has neither.
    EXPECT_NE(log.find("[Known pest] Run | " + hkcu + run + "\\Tarnwick pest | \"" + pest + "\" /silent | " + pest),
              std::string::npos);

    // The Startup folder belongs to the prefix and not to dir, and later checks would list both
    // files.
    DeleteFileA(shortcut.c_str());
    DeleteFileA((startup + "\\garbage.lnk").c_str());
}

TEST_F(SystemCheckTest, BaselineMarksNewAndChanged) {
    const std::string run = std::string(kCurrentVersion) + "\\Run";
    const TestKey cleanup(HKEY_CURRENT_USER, run);
    // Both values must be in place before the baseline is saved; the change to one and the arrival
    // of the third come after. This order gives the three verdicts None, Changed and New.
    SetText(HKEY_CURRENT_USER, run, "Kept", other);
    SetText(HKEY_CURRENT_USER, run, "Changes", other);
    tw::TCheckBaseline baseline(dir.Path(tw::kBaselineFileName));
    ASSERT_TRUE(baseline.Save(Check()));
    SetText(HKEY_CURRENT_USER, run, "Changes", other + " /more");
    // Unquoted, with a blank in its folder: where the file ends is found by
    // looking for it, so the check's reading changes when the file goes.
    const std::string arrives = dir.Path("Pest Folder\\Arrives.exe");
    ASSERT_TRUE(CopyFileA(other.c_str(), arrives.c_str(), FALSE));
    SetText(HKEY_CURRENT_USER, run, "Arrives", arrives + " /tray");

    // A second object on the same file, so the comparison rests on what Save wrote and Load reads
    // back.
    tw::TCheckBaseline loaded(dir.Path(tw::kBaselineFileName));
    loaded.Load();
    const std::vector<tw::TCheckEntry> entries = Check(&loaded);
    const std::string place = "HKEY_CURRENT_USER\\" + run + "\\";
    struct Case { const char* name; tw::TCheckVerdict verdict; } cases[] = {
        {"Kept", tw::TCheckVerdict::None}, {"Changes", tw::TCheckVerdict::Changed}, {"Arrives", tw::TCheckVerdict::New}};
    for (const Case& c : cases) {
        const tw::TCheckEntry* e = Find(entries, place + c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->verdict, c.verdict) << c.name;
    }

    // Ignored as it was seen: it stays away while it holds the same, and
    // comes back when it changes.
    tw::TExclusions exclusions(dir.Path(tw::kExclusionsFileName));
    ASSERT_TRUE(exclusions.Add(tw::AsFinding(*Find(entries, place + "Arrives"))));
    ASSERT_TRUE(exclusions.Save());
    tw::TExclusions reread(dir.Path(tw::kExclusionsFileName));
    reread.Load();
    // Check returns a temporary here, so the pointer is only compared with null and not followed;
    // its vector is gone after this statement.
    EXPECT_EQ(Find(Check(&loaded, &reread), place + "Arrives"), nullptr);
    // ...also once the file it starts is gone: it holds what was ignored.
    ASSERT_TRUE(DeleteFileA(arrives.c_str()));
    // The registry value is the same, though the search for the file now ends differently. The
    // exclusion must therefore match by what is stored.
    EXPECT_EQ(Find(Check(&loaded, &reread), place + "Arrives"), nullptr);
    SetText(HKEY_CURRENT_USER, run, "Arrives", arrives + " /again");
    // The file is still missing and only /tray has become /again, so the changed text alone brings
    // the entry back.
    EXPECT_NE(Find(Check(&loaded, &reread), place + "Arrives"), nullptr);
}

// Windows 98 starts programs from win.ini and system.ini, and has no
// services or Winsock catalog in the registry; its hosts file is in the
// Windows folder. The files are the prefix's own, put back afterwards.
TEST_F(SystemCheckTest, OnWindows98TheIniFilesAreListed) {
    char windowsDir[MAX_PATH] = {};
    GetWindowsDirectoryA(windowsDir, MAX_PATH);
    const std::string windows = windowsDir, winIni = windows + "\\win.ini", systemIni = windows + "\\system.ini";
    const std::string oldWin = tw::IsFile(winIni) ? ReadFile(winIni) : "", oldSystem = tw::IsFile(systemIni) ? ReadFile(systemIni) : "";
    // In win.ini the load under [fonts] must be passed over, the Load in [Windows] found despite
    // its capital and the blanks around the equals sign, and the empty run= must give no entry.
    WriteFile(winIni, "[fonts]\r\nload=not this section\r\n[Windows]\r\nLoad = \"" + other + "\" /min\r\nrun=\r\n");
    // The path is not quoted and has a blank in its folder, yet TestPest.exe must come out as the
    // target.
    WriteFile(systemIni, "[boot]\r\nshell=Explorer.exe " + pest + "\r\n");
    // HostsFilePath answers by this switch too, so it is asked before the switch is turned off. No
    // fatal assertion stands in between; one would leave the switch on and the ini files changed
    // for later tests.
    tw::PretendOldestSystem(true);
    const std::vector<tw::TCheckEntry> entries = Check();
    const std::string hosts = tw::HostsFilePath();
    tw::PretendOldestSystem(false);
    WriteFile(winIni, oldWin);
    WriteFile(systemIni, oldSystem);

    EXPECT_EQ(hosts, windows + "\\hosts");
    std::vector<std::string> lines;
    for (const tw::TCheckEntry& e : entries) {
        EXPECT_NE(e.group, tw::TCheckGroup::Services);
        EXPECT_NE(e.group, tw::TCheckGroup::Winsock);
        // Place, file and kind of fix go into one string, so the single comparison below also
        // covers the order and shows any entry too many.
        if (e.group == tw::TCheckGroup::IniFiles)
            lines.push_back(tw::CheckEntryPlace(e) + " -> " + std::string(tw::FileNamePart(e.target.file)) +
                            (e.fix == tw::TCheckFix::Remove ? " (fixed by removing the line)" : " (listed only)"));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         winIni + ": Load = \"" + other + "\" /min -> OtherMakerPest.exe (fixed by removing the line)",
                         systemIni + ": shell=Explorer.exe " + pest + " -> TestPest.exe (listed only)"}));
}

// Stored data as anyone may write it: read within bounds, nothing started.
TEST_F(SystemCheckTest, HostileStoredDataIsReadWithinBounds) {
    const std::string run = std::string(kCurrentVersion) + "\\Run";
    const TestKey cleanup(HKEY_CURRENT_USER, run);
    struct Case {
        const char* name;
        std::wstring valueName;
        DWORD type;
        std::string bytes;
    };
    // Seven UTF-16 characters of two bytes each make 14, with the two bytes of a terminator left
    // off. The length is given because the string would otherwise end at the first NUL.
    const std::string unterminated = std::string("n\0o\0t\0e\0p\0a\0d\0", 14);
    const Case cases[] = {
        {"a value of 1 MB", L"long", REG_SZ, std::string(1024 * 1024, 'a')},
        {"text without its terminator", L"unterminated", REG_SZ, unterminated},
        {"an odd number of bytes", L"odd", REG_SZ, unterminated + "x"},
        {"a number where text belongs", L"number", REG_DWORD, std::string("\x01\x02\x03\x04", 4)},
        {"a name outside the code page", L"\x041F\x0440\x0438\x0432\x0435\x0442 \x65E5\x672C", REG_SZ,
         std::string("c\0:\0\\\0x\0.\0e\0x\0e\0\0\0", 18)},
        {"a quote that never closes", L"quote", REG_SZ, std::string("\"\0C\0:\0\\\0a\0 \0b\0\0\0", 16)},
        {"a variable that expands to nothing", L"empty", REG_EXPAND_SZ,
         std::string("%\0N\0O\0S\0U\0C\0H\0%\0\\\0x\0.\0e\0x\0e\0\0\0", 28)},
    };
    // All values go into one key before a single run, so one that stopped the check would make
    // others go missing.
    for (const Case& c : cases) SetRaw(HKEY_CURRENT_USER, run, c.valueName, c.type, c.bytes);
    const std::vector<tw::TCheckEntry> entries = Check();
    // Holds pointers into entries, which must stay alive and unchanged as long as the map is used.
    std::map<std::string, const tw::TCheckEntry*> byName;
    // Without the root in the filter, a value of the same name under HKEY_LOCAL_MACHINE could take
    // the place of the planted one.
    for (const tw::TCheckEntry& e : entries)
        if (e.group == tw::TCheckGroup::Run && e.rootName == "HKEY_CURRENT_USER") byName[e.valueName] = &e;
    for (const Case& c : cases) {
        const std::string name = tw::PathOfWide(c.valueName.c_str());
        EXPECT_TRUE(byName.count(name)) << c.name;
    }
    // The ASSERTs guard the operator[] after them: for a missing name it would insert a null
    // pointer, which is then followed.
    ASSERT_TRUE(byName.count("long"));
    EXPECT_LE(byName["long"]->data.size(), tw::kMaxCheckValueLength);
    // The 1 MB value is listed shortened, and its note must not be empty then.
    EXPECT_FALSE(byName["long"]->note.empty());
    ASSERT_TRUE(byName.count("unterminated"));
    // With no terminator the end has to come from the stored size of 14 bytes; nothing may follow
    // the last d.
    EXPECT_EQ(byName["unterminated"]->data, "notepad");
    ASSERT_TRUE(byName.count("number"));
    // The bytes 01 02 03 04 are a little-endian DWORD, 0x04030201, shown in decimal.
    EXPECT_EQ(byName["number"]->data, "67305985");
    // The name in UTF-8: its first letter, U+041F, becomes D0 9F.
    ASSERT_TRUE(byName.count("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC"));
    ASSERT_TRUE(byName.count("empty"));
    EXPECT_EQ(byName["empty"]->target.state, tw::TTargetState::Unresolved);

    // A hosts file of 50 MB, NULs and a redirect past the part that is read.
    const std::string hosts = tw::HostsFilePath();
    const std::string old = tw::IsFile(hosts) ? ReadFile(hosts) : "";
    // The NULs make 50 * 1048576 = 52428800 bytes, so the second redirect lies past the part that
    // is read. The first must still be listed, with a note on its entry.
    WriteFile(hosts, "10.0.0.1 first.example\r\n" + std::string(50u << 20, '\0') + "\r\n10.0.0.2 last.example\r\n");
    std::vector<std::string> redirects;
    for (const tw::TCheckEntry& e : Check())
        if (e.group == tw::TCheckGroup::Hosts) redirects.push_back(e.name + (e.note.empty() ? "" : " (cut)"));
    // Put back before the comparison, as the file belongs to the prefix and later checks read it.
    WriteFile(hosts, old);
    EXPECT_EQ(redirects, std::vector<std::string>{"10.0.0.1 first.example (cut)"});
}

}  // namespace
}  // namespace twtest
