// The shipped program from the command line, as a user runs it, in both
// of its builds on one planted system: the 32-bit product (build/i686) and
// the 64-bit build of the same source, in a Wine prefix that runs 32-bit
// programs beside 64-bit ones as a 64-bit Windows does. For every command
// both builds must give the same exit code, the same line on the console,
// the same findings with the same fates in the report and leave the same
// system behind. Where a 64-bit system shows a 32-bit program another
// view (SysWOW64 in the place of System32, the 32-bit class registrations
// under Wow6432Node), each build is held to what its own view shows.
//
// The 32-bit test build runs this 64-bit program under Debian's 32-bit
// Wine (natively or emulated). Being 64-bit, it plants and inspects the
// system through the 64-bit view and names the 32-bit view's places by
// their real names. Each command's outcome for both builds is printed as
// a table.
#include "BareWalks.h"
#include "Console.h"
#include "SavedReport.h"
#include "SigningSupport.h"
#include "TestSupport.h"

#include "base/FileIo.h"
#include "base/Text.h"
#include "engine/ProcessImages.h"
#include "refdb/Crypt.h"
#include "refdb/Lookup.h"
#include "sys/SystemFolders.h"
#include "win/ProgramDir.h"
#include "win/ShellFolders.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace twtest {
namespace {

constexpr char kReservedKey[] = "{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}";
// Class keys of the tests' own, each holding the reserved key.
constexpr char kClassKey[] = "{0B6A9E52-3F1D-4C87-9E24-6D5A8C7B1F03}";
constexpr char kOtherClassKey[] = "{5E1C7A30-9B42-4D6F-8A15-2C7E9F0B3D48}";
constexpr char kCookieName[] = "tester@tarnwick-test.txt";
constexpr char kClasses64[] = "SOFTWARE\\Classes\\CLSID\\";
constexpr char kClasses32[] = "SOFTWARE\\Classes\\Wow6432Node\\CLSID\\";
// How the builds name the machine's class registrations, in either view.
constexpr char kShownClasses[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\";
constexpr char kPestDescription[] = "Tarnwick Test Pest (harmless test program)";
constexpr DWORD kCommandMs = 10 * 60 * 1000;

// A Linux path as this process names it.
std::string WindowsPathOf(const char* unixPath) {
    std::string path = std::string("Z:") + unixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.back() != '\\') path += '\\';
    return path;
}

struct Build {
    const char* name;
    std::string bin;     // its Tarnwick.exe and TestPest.exe
    std::string helper;  // its restore_held.exe
    bool is32 = false;
};

// This build, and the 32-bit one the test build names in its environment.
std::vector<Build> Builds() {
    const std::string own = tw::ProgramDirectoryOfExe();
    std::vector<Build> builds{{"x86_64", own, own + "restore_held.exe", false}};
    const char* product = std::getenv("TARNWICK_I686_BIN");
    const char* tests = std::getenv("TARNWICK_I686_TESTS_BIN");
    if (product && tests)
        builds.push_back({"i686", WindowsPathOf(product), WindowsPathOf(tests) + "restore_held.exe", true});
    return builds;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

bool KeyThere(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Copies of the test pest started as processes; ended at the end.
class Running {
public:
    ~Running() {
        for (PROCESS_INFORMATION& p : processes_) {
            TerminateProcess(p.hProcess, 1);
            WaitForSingleObject(p.hProcess, 5000);
            CloseHandle(p.hProcess);
        }
    }
    bool Start(const std::string& exe) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string command = "\"" + exe + "\"";
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        processes_.push_back(pi);
        // Listed by the system once its modules are loaded, which under
        // the emulator may take seconds.
        for (int i = 0; i < 300; ++i) {
            std::vector<std::string> images;
            tw::ListRunningImages(images);
            if (std::any_of(images.begin(), images.end(), [&](const std::string& s) { return tw::SameName(s, exe); }))
                return true;
            Sleep(100);
        }
        return false;
    }
    // "running", "ended", one word per process in start order.
    std::string States() const {
        std::string states;
        for (const PROCESS_INFORMATION& p : processes_)
            states += WaitForSingleObject(p.hProcess, 0) == WAIT_TIMEOUT ? " running" : " ended";
        return states;
    }

private:
    std::vector<PROCESS_INFORMATION> processes_;
};

// What one build did with one command.
struct Outcome {
    DWORD code = 999;
    std::string said;                   // its console output
    std::vector<std::string> findings;  // the report's finding lines
    std::string scanned;                // the report's "Objects scanned" line
    std::vector<std::string> left;      // the system afterwards, where asked
};

class ProductTest : public ::testing::Test {
protected:
    void SetUp() override {
        builds = Builds();
        ASSERT_EQ(builds.size(), 2u) << "run by the 32-bit test build, which names its programs in "
                                        "TARNWICK_I686_BIN and TARNWICK_I686_TESTS_BIN";
        // The same pest for both: the 32-bit one; the database knows both
        // builds' pests by their checksums.
        pest = builds[1].bin + "TestPest.exe";
        otherPest = builds[0].bin + "TestPest.exe";
        database = DatabaseOf("", 2026120100);
        windows = tw::WindowsFolder();
        const auto cookies = tw::SpecialFolderPath(CSIDL_COOKIES);
        ASSERT_TRUE(cookies) << "no cookie folder";
        cookieFolder = *cookies + "\\";
        const std::string drive = windows.substr(0, windows.find('\\') + 1);
        ownRoot = drive + "TwProduct\\";
        programFiles = drive + "Program Files\\TwProduct\\";
    }
    void TearDown() override {
        Unplant();
        PrintTable();
    }

    // An enciphered, signed database of the given version: the sample's
    // signatures, the checksums of both builds' pests and extra [Files] lines.
    std::string DatabaseOf(const std::string& moreFiles, unsigned long long number) const {
        const std::string plain = VersionSection(number) + "[Files]\r\nTestPest.exe=" + std::string(kPestDescription) + "\r\n" + moreFiles +
                                  "\r\n[Checksums]\r\nTestPest.exe=" + tw::FileMd5(pest) + " " +
                                  tw::FileMd5(otherPest) +
                                  "\r\n\r\n[OtherKill]\r\nTestPest.exe=Tarnwick Test Pest process\r\n\r\n"
                                  "[Cookies]\r\ntarnwick-test-cookie=Tarnwick Test Cookie\r\n\r\n"
                                  "[Registry]\r\n" + std::string(kReservedKey) + "=Tarnwick Test Registry Key\r\n";
        return Enciphered(plain, tw::DatabaseKey());
    }
    static void WritePair(const std::string& path, const std::string& data) {
        WriteFile(path, data);
        WriteFile(path + ".sig", SignatureOf(data));
    }

    // A program folder of the build's own, its database the test's.
    std::unique_ptr<TempDir> Install(const Build& build) {
        auto folder = std::make_unique<TempDir>();
        EXPECT_TRUE(CopyFileA((build.bin + "Tarnwick.exe").c_str(), folder->Path("Tarnwick.exe").c_str(), FALSE));
        WritePair(folder->Path("Reference.dat"), database);
        return folder;
    }

    // Runs the build's program in folder with the arguments, its standard
    // output in a file; the report's findings when report names one.
    Outcome Command(const TempDir& folder, const std::string& arguments, const std::string& report = "") {
        Outcome out;
        const TSaid run = RunSaying("\"" + folder.Path("Tarnwick.exe") + "\" " + arguments, folder.Dir(),
                                    folder.Path("said.txt"), kCommandMs);
        out.code = run.code;
        out.said = run.said;
        Replace(out.said, folder.Dir(), "<program>\\");
        if (!report.empty()) {
            std::string text = SavedReportText(report);
            Replace(text, folder.Dir(), "<program>\\");
            const std::vector<std::string> lines = Lines(text);
            for (const std::string& line : lines)
                if (line.compare(0, 16, "Objects scanned:") == 0) out.scanned = line;
            const auto blank = std::find(lines.begin(), lines.end(), "");
            if (blank != lines.end()) out.findings.assign(blank + 1, lines.end());
            while (!out.findings.empty() && out.findings.back().empty()) out.findings.pop_back();
            DeleteFileA(report.c_str());
        }
        return out;
    }

    // Runs the build's restore helper on folder's quarantine.
    Outcome RestoreAll(const Build& build, const TempDir& folder) {
        Outcome out;
        // Without its trailing backslash, which would quote the quote.
        const std::string dir = folder.Dir().substr(0, folder.Dir().size() - 1);
        const TSaid run = RunSaying("\"" + build.helper + "\" \"" + dir + "\"", "", folder.Path("restored.txt"),
                                    kCommandMs);
        out.code = run.code;
        std::vector<std::string> lines = Lines(run.said);
        lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
        std::sort(lines.begin(), lines.end());
        out.findings = lines;
        return out;
    }

    // ---- planting, in the 64-bit view

    std::string Folder(const std::string& path) {
        if (CreateDirectoryA(path.c_str(), nullptr)) folders.push_back(path);
        return path;
    }
    std::string PlantFile(const std::string& folder, const std::string& fixture) {
        const std::string path = Folder(folder) + "TestPest.exe";
        EXPECT_TRUE(CopyFileA(fixture.c_str(), path.c_str(), FALSE)) << path;
        files.push_back(path);
        contents.push_back(ReadFile(path));
        return path;
    }
    void PlantCookie() {
        const std::string path = cookieFolder + kCookieName;
        WriteFile(path, "id=1\ntarnwick-test-cookie\ntarnwick.example/\n");
        files.push_back(path);
        contents.push_back(ReadFile(path));
    }
    // The reserved key at classes\name (with a class key of the tests'
    // own between them when given).
    std::string PlantKey(const char* classes, const char* classKey = nullptr) {
        const std::string top = std::string(classes) + (classKey ? classKey : kReservedKey);
        keys.push_back(std::make_unique<TestKey>(HKEY_LOCAL_MACHINE, top));
        EXPECT_TRUE(keys.back()->Add(classKey ? kReservedKey : ""));
        const std::string key = classKey ? top + "\\" + kReservedKey : top;
        keyPaths.push_back(key);
        return key;
    }
    void Unplant() {
        running.reset();
        keys.clear();
        keyPaths.clear();
        for (const std::string& f : files) {
            SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(f.c_str());
        }
        files.clear();
        contents.clear();
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryA(it->c_str());
        folders.clear();
    }

    // What is left of the planted system: each file and key (in the
    // build's own registry view or the other), what the quarantine of
    // folder holds, and the pests started.
    std::vector<std::string> Left(const Build& build, const TempDir& folder) const {
        std::vector<std::string> left;
        for (size_t i = 0; i < files.size(); ++i) {
            const bool there = tw::IsFile(files[i]);
            left.push_back(files[i] + (!there                            ? " gone"
                                       : ReadFile(files[i]) == contents[i] ? " stays"
                                                                           : " stays, changed"));
        }
        const std::string classes32 = kClasses32;
        std::vector<std::string> views;
        for (const std::string& k : keyPaths) {
            const bool in32 = k.compare(0, classes32.size(), classes32) == 0;
            const std::string name = k.substr(in32 ? classes32.size() : std::strlen(kClasses64));
            views.push_back((in32 == build.is32 ? "own view: " : "other view: ") + name +
                            (KeyThere(k) ? " stays" : " gone"));
        }
        std::sort(views.begin(), views.end());
        left.insert(left.end(), views.begin(), views.end());
        std::vector<std::string> held;
        // The moments things went in differ from run to run and build to
        // build: the lines of [Dates] are left out.
        bool inDates = false;
        for (const std::string& line : Lines(ReadFile(folder.Path("Quarantine.ini")))) {
            if (!line.empty() && line[0] == '[') inDates = line == "[Dates]";
            if (!line.empty() && !inDates) held.push_back(line);
        }
        std::sort(held.begin(), held.end());
        for (const std::string& h : held) left.push_back("index: " + h);
        if (running) left.push_back("pests" + running->States());
        return left;
    }

    // Every held object restored, and each planted file and key back in
    // its place as it was.
    static void ExpectAllBack(const Outcome& restored) {
        EXPECT_EQ(restored.code, 0u) << "every held object restored";
        EXPECT_FALSE(restored.findings.empty()) << "nothing was held";
        for (const std::string& l : restored.left) {
            if (l.compare(0, 5, "pests") == 0) continue;
            EXPECT_EQ(l.substr(l.size() - 6), " stays") << l;
        }
    }

    // ---- the table

    void Row(const std::string& step, const std::vector<Outcome>& byBuild) {
        TableRow row{step, {}};
        for (const Outcome& o : byBuild) {
            std::string cell = std::to_string(o.code);
            if (!o.findings.empty()) cell += ", " + std::to_string(o.findings.size()) + " lines";
            if (!o.scanned.empty()) cell += ", " + o.scanned.substr(17) + " scanned";
            row.cells.push_back(cell);
        }
        row.same = byBuild.size() == 2 && byBuild[0].code == byBuild[1].code && byBuild[0].said == byBuild[1].said &&
                   byBuild[0].findings == byBuild[1].findings && byBuild[0].left == byBuild[1].left;
        table.push_back(row);
    }
    void PrintTable() const {
        if (table.empty()) return;
        std::printf("%-44s %-34s %-34s %s\n", "command", builds[0].name, builds.size() > 1 ? builds[1].name : "",
                    "same");
        for (const TableRow& r : table)
            std::printf("%-44s %-34s %-34s %s\n", r.step.c_str(), r.cells[0].c_str(),
                        r.cells.size() > 1 ? r.cells[1].c_str() : "", r.same ? "yes" : "no");
    }

    struct TableRow {
        std::string step;
        std::vector<std::string> cells;
        bool same = false;
    };
    std::vector<TableRow> table;
    std::vector<Build> builds;
    std::string pest, otherPest, database, windows, cookieFolder, ownRoot, programFiles;
    std::vector<std::string> files, contents, folders, keyPaths;  // contents: each file's planted bytes
    std::vector<std::unique_ptr<TestKey>> keys;
    std::unique_ptr<Running> running;
};

// A system where both views show the same places: the Windows folder
// itself, Program Files, the cookies, the class key planted in both
// registry views, a 64-bit pest running. Every command gives both builds
// the same outcome.
TEST_F(ProductTest, BothBuildsDoTheSameOnTheSameSystem) {
    struct Step {
        const char* name;
        std::vector<Outcome> byBuild;
    };
    std::vector<Step> steps = {{"/scan, nothing planted", {}},
                               {"/scan /report, planted", {}},
                               {"/scan /full /repair /report", {}},
                               {"restore of everything held", {}},
                               {"/update FILE, a newer database", {}},
                               {"/previous", {}},
                               {"/update FILE, not signed by a known key", {}},
                               {"/update, no server reachable", {}},
                               {"/scan /bogus", {}},
                               {"/scan, no database", {}}};
    const std::string newer = DatabaseOf("Newer.exe=A signature added since\r\n", 2026121900);
    for (const Build& build : builds) {
        SCOPED_TRACE(build.name);
        const std::unique_ptr<TempDir> folder = Install(build);
        const std::string report = folder->Path("r.txt");
        const std::string reportArgument = "/report \"" + report + "\"";
        size_t s = 0;
        steps[s++].byBuild.push_back(Command(*folder, "/scan " + reportArgument, report));

        PlantFile(windows + "\\", pest);
        PlantFile(Folder(programFiles), pest);
        PlantCookie();
        PlantKey(kClasses64);
        PlantKey(kClasses64, kClassKey);
        PlantKey(kClasses32);
        PlantKey(kClasses32, kClassKey);
        running = std::make_unique<Running>();
        const std::string image = PlantFile(Folder(ownRoot) + "Running\\", otherPest);
        ASSERT_TRUE(running->Start(image));
        steps[s++].byBuild.push_back(Command(*folder, "/scan " + reportArgument, report));
        Outcome repaired = Command(*folder, "/scan /full /repair " + reportArgument, report);
        repaired.left = Left(build, *folder);
        steps[s++].byBuild.push_back(repaired);
        Outcome restored = RestoreAll(build, *folder);
        restored.left = Left(build, *folder);
        steps[s++].byBuild.push_back(restored);
        Unplant();

        const TempDir source;
        WritePair(source.Path("Reference.dat"), newer);
        steps[s++].byBuild.push_back(Command(*folder, "/update \"" + source.Path("Reference.dat") + "\""));
        steps[s++].byBuild.push_back(Command(*folder, "/previous"));
        WriteFile(source.Path("Reference.dat.sig"), SignatureOf(newer, kUnknownKey));
        steps[s++].byBuild.push_back(Command(*folder, "/update \"" + source.Path("Reference.dat") + "\""));
        EXPECT_EQ(ReadFile(folder->Path("Reference.dat")), database) << "the database in force";
        steps[s++].byBuild.push_back(Command(*folder, "/update"));
        steps[s++].byBuild.push_back(Command(*folder, "/scan /bogus"));
        DeleteFileA(folder->Path("Reference.dat").c_str());
        steps[s++].byBuild.push_back(Command(*folder, "/scan"));
    }

    // What the 64-bit build did is what a user expects of the program.
    const std::vector<Outcome>& clean = steps[0].byBuild;
    EXPECT_EQ(clean[0].code, 0u);
    EXPECT_EQ(clean[0].findings, std::vector<std::string>{});
    const Outcome& planted = steps[1].byBuild[0];
    EXPECT_EQ(planted.code, 1u);
    const std::string classes = kShownClasses;
    EXPECT_EQ(planted.findings,
              (std::vector<std::string>{
                  "Process | " + ownRoot + "Running\\TestPest.exe | " + kPestDescription + " | found, not repaired",
                  "Cookie | " + cookieFolder + kCookieName + " | Tarnwick Test Cookie | found, not repaired",
                  "File | " + windows + "\\TestPest.exe | " + kPestDescription + " | found, not repaired",
                  "Registry key | " + classes + kReservedKey + " | Tarnwick Test Registry Key | found, not repaired",
                  "Registry key | " + classes + kClassKey + "\\" + kReservedKey +
                      " | Tarnwick Test Registry Key | found, not repaired"}));
    const Outcome& repaired = steps[2].byBuild[0];
    EXPECT_EQ(repaired.code, 1u);
    for (const std::string& line : repaired.findings)
        EXPECT_EQ(line.find("found, not repaired"), std::string::npos) << line;
    ExpectAllBack(steps[3].byBuild[0]);
    EXPECT_EQ(steps[4].byBuild[0].code, 0u);
    EXPECT_EQ(steps[5].byBuild[0].code, 0u);
    EXPECT_EQ(steps[6].byBuild[0].code, 1u);
    EXPECT_EQ(steps[7].byBuild[0].code, 1u);
    EXPECT_EQ(steps[8].byBuild[0].code, 2u);
    EXPECT_EQ(steps[9].byBuild[0].code, 2u);

    // The 32-bit build: the same, step by step. Its scans count other
    // objects (the next test says which), so the counts are left out here.
    for (Step& step : steps) {
        SCOPED_TRACE(step.name);
        const Outcome& wide = step.byBuild[0];
        const Outcome& product = step.byBuild[1];
        EXPECT_EQ(product.code, wide.code);
        EXPECT_EQ(product.said, wide.said);
        EXPECT_EQ(product.findings, wide.findings);
        EXPECT_EQ(product.left, wide.left);
        Row(step.name, step.byBuild);
    }
}

// The places where a 64-bit system shows a 32-bit program another view:
// System32 (the 32-bit build sees SysWOW64 there) and the class
// registrations (it sees those under Wow6432Node). Each build finds,
// repairs and restores what its view shows, and its count of objects
// scanned is its view's.
TEST_F(ProductTest, EachBuildSeesItsOwnViewOfA64BitSystem) {
    const std::string system32 = windows + "\\system32\\TwProduct\\";
    const std::string syswow64 = windows + "\\syswow64\\TwProduct\\";
    std::vector<Outcome> clean, planted, repaired, restored;
    for (const Build& build : builds) {
        SCOPED_TRACE(build.name);
        const std::unique_ptr<TempDir> folder = Install(build);
        const std::string report = folder->Path("r.txt");
        const std::string reportArgument = "/report \"" + report + "\"";
        clean.push_back(Command(*folder, "/scan " + reportArgument, report));

        PlantFile(Folder(system32), pest);
        PlantFile(Folder(syswow64), pest);
        PlantKey(kClasses64, kClassKey);
        PlantKey(kClasses32, kOtherClassKey);
        planted.push_back(Command(*folder, "/scan " + reportArgument, report));
        repaired.push_back(Command(*folder, "/scan /repair " + reportArgument, report));
        repaired.back().left = Left(build, *folder);
        restored.push_back(RestoreAll(build, *folder));
        restored.back().left = Left(build, *folder);
        Unplant();
    }
    Row("/scan, nothing planted", clean);
    Row("/scan, planted in both views", planted);
    Row("/scan /repair, planted in both views", repaired);
    Row("restore of everything held", restored);

    const std::string classes = kShownClasses;
    const std::string key = " | Tarnwick Test Registry Key | ";
    const std::string inSystem32 = "File | " + system32 + "TestPest.exe | " + kPestDescription + " | ";
    const std::string inSyswow64 = "File | " + syswow64 + "TestPest.exe | " + kPestDescription + " | ";
    const std::string key64 = "Registry key | " + classes + kClassKey + "\\" + kReservedKey + key;
    const std::string key32 = "Registry key | " + classes + kOtherClassKey + "\\" + kReservedKey + key;
    const auto with = [](std::vector<std::string> lines, const std::string& fate) {
        for (std::string& l : lines) l += fate;
        return lines;
    };
    // The 64-bit build sees both folders and the 64-bit keys; the 32-bit
    // one sees SysWOW64 (once, by its own name) and the 32-bit keys.
    const std::vector<std::string> seen64{inSystem32, inSyswow64, key64};
    const std::vector<std::string> seen32{inSyswow64, key32};
    EXPECT_EQ(planted[0].findings, with(seen64, "found, not repaired"));
    EXPECT_EQ(planted[1].findings, with(seen32, "found, not repaired"));
    EXPECT_EQ(repaired[0].findings, with(seen64, "moved into quarantine"));
    EXPECT_EQ(repaired[1].findings, with(seen32, "moved into quarantine"));
    for (size_t b = 0; b < builds.size(); ++b) {
        SCOPED_TRACE(builds[b].name);
        EXPECT_EQ(planted[b].code, 1u);
        ExpectAllBack(restored[b]);
    }

    // Objects scanned: the 64-bit build walks System32 and SysWOW64, the
    // 32-bit one SysWOW64 alone; each walks the class registrations of its
    // own view. Counted here with the bare system calls.
    const auto count = [](const std::string& line) {
        std::string digits;
        for (char c : line) if (c >= '0' && c <= '9') digits += c;
        return digits.empty() ? -1LL : std::stoll(digits);
    };
    const auto classKeys = [](REGSAM view) {
        return static_cast<long long>(KeysBelow(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID", view) +
                                      KeysBelow(HKEY_CURRENT_USER, "Software\\Classes\\CLSID", view) +
                                      KeysBelow(HKEY_CLASSES_ROOT, "TypeLib", view));
    };
    const long long system32Files = static_cast<long long>(FilesBelow(windows + "\\system32\\"));
    EXPECT_EQ(count(clean[1].scanned) - count(clean[0].scanned),
              -system32Files + classKeys(KEY_WOW64_32KEY) - classKeys(KEY_WOW64_64KEY))
        << clean[0].scanned << " (64-bit), " << clean[1].scanned << " (32-bit), " << system32Files
        << " files in System32";
}

// A pest running as a 32-bit process and one as a 64-bit process: each
// build finds both and ends both. A 32-bit program cannot list a 64-bit
// process's modules; it asks the system for the image instead.
TEST_F(ProductTest, BothBuildsEndRunningPestsOfEitherWidth) {
    std::vector<Outcome> repaired;
    for (const Build& build : builds) {
        SCOPED_TRACE(build.name);
        const std::unique_ptr<TempDir> folder = Install(build);
        const std::string report = folder->Path("r.txt");
        running = std::make_unique<Running>();
        ASSERT_TRUE(running->Start(PlantFile(Folder(ownRoot) + "Run32\\", pest)));
        ASSERT_TRUE(running->Start(PlantFile(ownRoot + "Run64\\", otherPest)));
        repaired.push_back(Command(*folder, "/scan /repair /report \"" + report + "\"", report));
        repaired.back().left = Left(build, *folder);
        Unplant();
    }
    Row("/scan /repair, a 32-bit and a 64-bit pest", repaired);
    const std::vector<std::string> ended{
        "Process | " + ownRoot + "Run32\\TestPest.exe | " + kPestDescription + " | process ended",
        "Process | " + ownRoot + "Run64\\TestPest.exe | " + kPestDescription + " | process ended"};
    for (size_t b = 0; b < builds.size(); ++b) {
        SCOPED_TRACE(builds[b].name);
        EXPECT_EQ(repaired[b].code, 1u);
        EXPECT_EQ(repaired[b].findings, ended);
        EXPECT_EQ(repaired[b].left.back(), "pests ended ended");
    }
}

}  // namespace
}  // namespace twtest
