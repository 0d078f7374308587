// Prints how long the system check takes on a planted prefix against the
// least the system must do for the same input: a bare read of the same
// keys (every value and subkey listed with the wide calls, each subkey's
// values where the check looks into subkeys, the class registrations its
// entries name) and the same files (the hosts file and the Startup
// folders' files read whole, the head of each file an entry starts). Paired rounds,
// min/median/max, with the application's message pump taking its turns
// as it does on the Check page. Windows only; scripts/bench.sh runs it
// under Wine.
//
// The planted prefix is one entry in each group, the test pest behind a
// Run value, and a hosts file of a blocking list's size (20,000 lines).
#include "check/HostsPath_win.h"
#include "check/SystemCheck.h"
#include "engine/ScanEngine.h"
#include "refdb/Lookup.h"
#include "refdb/ReferenceDatabase.h"
#include "ui/Application.h"
#include "win/ProgramDir.h"
#include "win/ShellFolders.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
// The class identifier under which Plant registers its browser helper object and toolbar, and by
// which Unplant finds them again.
constexpr char kClass[] = "{5A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";

// Creates the key when it is missing and opens it otherwise. An empty name sets the key's default
// value. The size counts the terminating null, which REG_SZ data includes. When the key cannot be
// opened for writing, nothing is set and the caller is not told.
void Set(HKEY root, const std::string& key, const char* name, const std::string& text) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS) return;
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
    RegCloseKey(k);
}

// The keys the check reads, as (root, path, depth): 0 its values, 1 also
// each subkey's values, 2 one level further.
struct TBareKey {
    HKEY root;
    std::string path;
    int depth;
};

std::vector<TBareKey> BareKeys() {
    const std::string cv = kCurrentVersion, nt = "Software\\Microsoft\\Windows NT\\CurrentVersion";
    const std::string ie = "Software\\Microsoft\\Internet Explorer", is = cv + "\\Internet Settings";
    std::vector<TBareKey> keys;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const char* name : {"Run", "RunOnce", "RunServices", "RunServicesOnce", "Policies\\Explorer\\Run"})
            keys.push_back({root, cv + "\\" + name, 0});
        keys.push_back({root, cv + "\\RunOnceEx", 1});
        keys.push_back({root, "Software\\Microsoft\\Active Setup\\Installed Components", 1});
        keys.push_back({root, cv + "\\Explorer\\Browser Helper Objects", 0});
        for (const char* bar : {"Toolbar", "Toolbar\\WebBrowser", "Toolbar\\ShellBrowser", "Toolbar\\Explorer"})
            keys.push_back({root, ie + "\\" + bar, 0});
        keys.push_back({root, ie + "\\Extensions", 1});
        keys.push_back({root, ie + "\\Main", 0});
        keys.push_back({root, ie + "\\Search", 0});
        // Depth 2 is needed because a site lies two keys down: Domains, then example.com, then
        // www, each with values of its own.
        keys.push_back({root, is + "\\ZoneMap\\Domains", 2});
        keys.push_back({root, is + "\\ZoneMap\\EscDomains", 2});
    }
    keys.push_back({HKEY_CURRENT_USER, nt + "\\Windows", 0});
    keys.push_back({HKEY_LOCAL_MACHINE, nt + "\\Winlogon", 0});
    keys.push_back({HKEY_LOCAL_MACHINE, nt + "\\Winlogon\\Notify", 1});
    keys.push_back({HKEY_LOCAL_MACHINE, nt + "\\Windows", 0});
    keys.push_back({HKEY_LOCAL_MACHINE, cv + "\\Explorer\\ShellExecuteHooks", 0});
    keys.push_back({HKEY_LOCAL_MACHINE, cv + "\\ShellServiceObjectDelayLoad", 0});
    keys.push_back({HKEY_LOCAL_MACHINE, cv + "\\Explorer\\SharedTaskScheduler", 0});
    keys.push_back({HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services", 2});
    keys.push_back({HKEY_CURRENT_USER, ie + "\\URLSearchHooks", 0});
    keys.push_back({HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Code Store Database\\Distribution Units", 2});
    keys.push_back({HKEY_CLASSES_ROOT, "PROTOCOLS\\Handler", 1});
    keys.push_back({HKEY_CLASSES_ROOT, "PROTOCOLS\\Filter", 1});
    keys.push_back({HKEY_CURRENT_USER, is, 0});
    const std::string ws = "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters";
    // The depth of 2 on Services ends at a service's direct subkeys, such as Tcpip\Parameters. The
    // catalogs and Interfaces lie deeper, so they need entries of their own.
    keys.push_back({HKEY_LOCAL_MACHINE, ws + "\\Protocol_Catalog9\\Catalog_Entries", 1});
    keys.push_back({HKEY_LOCAL_MACHINE, ws + "\\NameSpace_Catalog5\\Catalog_Entries", 1});
    keys.push_back({HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", 0});
    keys.push_back({HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces", 1});
    return keys;
}

// Counts the key's values and, while depth allows, one for each subkey it can open plus what that
// subkey holds. A key with 2 values and one subkey of 3 values gives 2 at depth 0 and 2 + 1 + 3 =
// 6 at depth 1. The caller keeps ownership of key; the children are closed here.
size_t ReadKey(HKEY key, int depth) {
    size_t read = 0;
    // A registry value name has at most 16,383 characters, so the longest fits with its null.
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(64 * 1024);
    for (DWORD i = 0;; ++i) {
        // The call overwrites both sizes with the lengths it found, so they are set again for each
        // value; otherwise a short value would leave too little room for a longer one after it.
        DWORD n = static_cast<DWORD>(name.size()), length = static_cast<DWORD>(data.size()), type = 0;
        const LONG r = RegEnumValueW(key, i, name.data(), &n, nullptr, &type, data.data(), &length);
        // A value with more than 64 KiB of data reports ERROR_MORE_DATA, not the end of the list,
        // so it is counted and the loop goes on.
        if (r == ERROR_NO_MORE_ITEMS) break;
        ++read;
    }
    if (depth == 0) return read;
    for (DWORD i = 0;; ++i) {
        wchar_t sub[256];
        // Key names have at most 255 characters, so 256 leaves room for the null. The size is
        // reset each turn for the same reason as above.
        DWORD n = 256;
        if (RegEnumKeyExW(key, i, sub, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, sub, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        read += 1 + ReadKey(child, depth - 1);
        RegCloseKey(child);
    }
    return read;
}

// A file that cannot be opened gives 0, just like an empty one, so callers that test for more than
// 0 count neither.
size_t ReadFileWhole(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return bytes.size();
}

// What the check reads beyond the groups' keys, from one check's entries:
// the class registrations it looks up and the files it names (each opened
// and its headers read; the version reader reads more).
struct TBareExtra {
    std::vector<std::string> classes;
    std::vector<std::string> files;
};

// Keeps repeats: a class or file that two entries name is read twice by the bare read. The file
// name is taken only from a target that was found.
TBareExtra ExtraOf(const std::vector<tw::TCheckEntry>& entries) {
    TBareExtra extra;
    for (const tw::TCheckEntry& e : entries) {
        if (!e.classId.empty()) extra.classes.push_back(e.classId);
        if (e.target.state == tw::TTargetState::Found) extra.files.push_back(e.target.file);
    }
    return extra;
}

// Does the floor's work and returns how many items it read: class registrations, file heads,
// values and subkeys, and whole files. The count goes into the printed summary; the time is taken
// by the caller. Keys and files that cannot be opened are passed over, though the failed open
// still costs its time.
size_t BareRead(const TBareExtra& extra) {
    size_t read = 0;
    for (const std::string& id : extra.classes) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + id + "\\InprocServer32").c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            continue;
        BYTE data[1024];
        DWORD length = sizeof data;
        // The null name asks for the default value, where the server's path stands. The comparison
        // adds 1 on success and 0 otherwise.
        read += RegQueryValueExW(key, nullptr, nullptr, nullptr, data, &length) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    for (const std::string& path : extra.files) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        char head[4096];
        DWORD got = 0;
        // Reading an empty file succeeds with no bytes, so got is tested too and such a file is
        // not counted.
        read += ReadFile(file, head, sizeof head, &got, nullptr) && got > 0;
        CloseHandle(file);
    }
    for (const TBareKey& k : BareKeys()) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(k.root, k.path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        read += ReadKey(key, k.depth);
        RegCloseKey(key);
    }
    read += ReadFileWhole(tw::HostsFilePath()) > 0;
    for (const int csidl : {CSIDL_STARTUP, CSIDL_COMMON_STARTUP}) {
        const std::optional<std::string> folder = tw::SpecialFolderPath(csidl);
        if (!folder) continue;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((*folder + "\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            // Leaves out subfolders, among them the "." and ".." entries the search also returns.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                read += ReadFileWhole(*folder + "\\" + found.cFileName) > 0;
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    return read;
}

// Lets the check pump messages whenever it yields. A group's time is known only when the next one
// begins, so CheckGroupBegins prints the group before and then remembers the new one; the last
// group needs one more call from outside.
struct TPumpingHost : tw::TCheckHost {
    void CheckYield() override { tw::Application().ProcessMessages(); }
    // Where the time goes, group by group, when asked.
    void CheckGroupBegins(tw::TCheckGroup group) override {
        if (!perGroup) return;
        const auto now = Clock::now();
        // A default time point means no group has begun yet, so the first call prints nothing.
        if (last != Clock::time_point()) std::printf("    %-45s %.2f ms\n", tw::CheckGroupName(current), Ms(last));
        last = now;
        current = group;
    }
    bool perGroup = false;
    Clock::time_point last;
    tw::TCheckGroup current = tw::TCheckGroup::Run;
};

// Filled by Plant and written back by Unplant, so Unplant must run after Plant: without it, the
// hosts file would be replaced by an empty one.
std::string originalHosts, originalStartPage;

// Copies the two pests into dir, which must end in a backslash, and makes the registry entries and
// hosts file that the check is to find. Both pests are expected beside the benchmark's own
// executable.
void Plant(const std::string& dir) {
    const std::string pest = dir + "TestPest.exe", other = dir + "OtherMakerPest.exe";
    CopyFileA((tw::ProgramDirectoryOfExe() + "TestPest.exe").c_str(), pest.c_str(), FALSE);
    CopyFileA((tw::ProgramDirectoryOfExe() + "OtherMakerPest.exe").c_str(), other.c_str(), FALSE);
    const std::string cv = kCurrentVersion;
    Set(HKEY_CURRENT_USER, cv + "\\Run", "Bench pest", "\"" + pest + "\" /tray");
    Set(HKEY_LOCAL_MACHINE, cv + "\\Run", "Bench notes", "notepad.exe");
    Set(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClass + "\\InprocServer32", "", other);
    Set(HKEY_LOCAL_MACHINE, cv + "\\Explorer\\Browser Helper Objects\\" + kClass, "", "");
    Set(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Toolbar", kClass, "");
    char page[4096] = {};
    // One byte is held back, so the zeroed buffer ends in a null even if the stored text lacks
    // one.
    DWORD length = sizeof page - 1;
    if (SHGetValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", "Start Page", nullptr, page,
                    &length) == ERROR_SUCCESS)
        originalStartPage = page;
    Set(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", "Start Page", "http://search.example/");
    Set(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Active Setup\\Installed Components\\{Bench}", "StubPath", other);
    {
        // The old content must be read before the output stream below opens the same file, since
        // opening it for writing empties it.
        std::ifstream f(tw::HostsFilePath(), std::ios::binary);
        originalHosts.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::string hosts = "127.0.0.1 localhost\r\n10.1.2.3 www.search.example\r\n";
    for (int i = 0; i < 20000; ++i) hosts += "0.0.0.0 ads" + std::to_string(i) + ".example\r\n";
    // The temporary stream is closed at the end of this statement, so the file is fully written
    // before the check starts.
    std::ofstream(tw::HostsFilePath(), std::ios::binary) << hosts;
}

// Under the shared keys, Run and Toolbar, only the planted values are deleted, so what others keep
// there stays. Keys that Plant made for itself are removed whole with their content.
void Unplant() {
    const std::string cv = kCurrentVersion;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (cv + "\\Run").c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Bench pest");
        RegCloseKey(key);
    }
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (cv + "\\Run").c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Bench notes");
        RegCloseKey(key);
    }
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Toolbar", 0, KEY_WRITE, &key) ==
        ERROR_SUCCESS) {
        RegDeleteValueA(key, kClass);
        RegCloseKey(key);
    }
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, (cv + "\\Explorer\\Browser Helper Objects\\" + kClass).c_str());
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Active Setup\\Installed Components\\{Bench}");
    SHDeleteKeyA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kClass).c_str());
    // Binary mode writes the saved bytes back as they were, without changing line ends.
    std::ofstream(tw::HostsFilePath(), std::ios::binary) << originalHosts;
    // The prefix is the tests' too: what the bench changed is put back.
    if (!originalStartPage.empty())
        Set(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", "Start Page", originalStartPage);
}

// Takes the values by copy, so sorting leaves the caller's rounds in order. There must be at least
// one value; with the six that main collects, the median is the fourth smallest.
void Summary(const char* what, std::vector<double> v, const char* unit) {
    std::sort(v.begin(), v.end());
    std::printf("  %s: min %.2f%s, median %.2f%s, max %.2f%s\n", what, v.front(), unit, v[v.size() / 2], unit,
                v.back(), unit);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: check_bench WORK-FOLDER\n");
        return 2;
    }
    std::string dir = argv[1];
    if (dir.back() != '\\') dir += '\\';
    tw::InitializeUi(GetModuleHandleA(nullptr));
    Plant(dir);
    tw::ReferenceDatabase db;
    // Comes after Plant because the checksum is computed from the copied pest, which has to be in
    // place by then.
    tw::FillTables("[Files]\r\nTestPest.exe=Bench pest\r\n[Checksums]\r\nTestPest.exe=" +
                       tw::FileMd5(dir + "TestPest.exe") + "\r\n",
                   db);
    const tw::TRecognizer recognizer(db, nullptr);
    TPumpingHost host;
    std::vector<double> check, bare, ratio;
    size_t entries = 0, items = 0;
    TBareExtra extra;
    // Seven rounds give six measurements, as the first is not kept.
    for (int round = 0; round < 7; ++round) {
        auto t0 = Clock::now();
        // Building the check object is part of the measured time.
        tw::TSystemCheck run(recognizer, nullptr, host);
        const std::vector<tw::TCheckEntry> listed = run.Run();
        entries = listed.size();
        const double c = Ms(t0);
        // The first round's entries settle what the bare read covers in all later rounds. That
        // matches the check as long as the planted entries do not change in between.
        if (round == 0) extra = ExtraOf(listed);
        t0 = Clock::now();
        items = BareRead(extra);
        const double b = Ms(t0);
        if (round == 0) continue;  // the first round warms the caches of both
        check.push_back(c);
        bare.push_back(b);
        // The ratio is taken within a round, whose two halves ran next to each other, so the
        // median printed need not equal the quotient of the two medians.
        ratio.push_back(c / b);
    }
    // The run by groups follows the timed rounds, so its printing stays out of their figures, but
    // comes before Unplant because it needs the planted entries.
    if (argc > 2 && std::string(argv[2]) == "groups") {
        host.perGroup = true;
        tw::TSystemCheck run(recognizer, nullptr, host);
        run.Run();
        // No group begins here: the call makes the host print the time of the last one, and the
        // group passed is not printed.
        host.CheckGroupBegins(tw::TCheckGroup::Run);
    }
    Unplant();
    std::printf("  the check: %zu entries; the bare read: %zu values, keys and files\n", entries, items);
    Summary("whole check", check, " ms");
    Summary("bare read of the same keys and files", bare, " ms");
    Summary("check / bare read (goal <= 1.2x, and under 1 s)", ratio, "x");
    return 0;
}
