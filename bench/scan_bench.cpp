// Prints how the scan's three searching phases compare with the least the
// system must do for the same input, measured in one run, in the real main
// window with the real message pump. Windows only; scripts/bench.sh runs
// it under Wine.
//
//   file phase      a disk shaped like a user's: 200,000 files in 2,000
//                   folders under names of varied syllables, digits and
//                   extensions, one in a hundred named as one of the
//                   FileTable's 100,000 names of the same shape (18 KB each,
//                   read for its checksum), a quarter of those the listed
//                   pest (500 findings); against two floors: the bare
//                   FindFirstFileW walk, and that walk plus the bare
//                   CreateFileW/ReadFile/CloseHandle of the matched files;
//                   the same tree under C:\Program Files\ and elsewhere on
//                   C:, walked from a complete scan's roots; a finding's own
//                   cost, from a scan of 10,000 findings against one of 1
//                   over the same reads; and the checksum of the matched
//                   files per byte (bench.sh puts md5sum of the same files
//                   beside it); "steps" prints what each system call of
//                   that checksum costs a file
//   registry phase  the roots the user's deep scan walks, with 20,000 more
//                   class keys (some three levels deep) under the user's
//                   CLSID, against a bare RegEnumKeyEx walk of the same roots
//   cookie phase    1,000 cookie files against reading each file once, with
//                   10 to 10,000 cookie signatures
#include "app/MainForm.h"
#include "base/FileIo.h"
#include "base/Text.h"
#include "refdb/CookieMatcher.h"
#include "refdb/Lookup.h"
#include "engine/Exclusions.h"
#include "engine/Finding.h"
#include "engine/ScanEngine.h"
#include "engine/VersionInfo.h"
#include "ui/Application.h"
#include "sys/CryptoApi.h"
#include "sys/Handle.h"
#include "sys/PathFile.h"
#include "BareWalks.h"
#include "LargeDatabase.h"
#include "ProgramRun.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The machine is shared, so the rounds alternate and both the medians and
// the fastest rounds are compared: the fastest is the one least disturbed.
std::string Ratio(const std::vector<double>& scan, const std::vector<double>& bare) {
    char text[160];
    std::snprintf(text, sizeof text, "scan %.1f ms, bare %.1f ms (medians of %zu): ratio %.2fx; fastest rounds %.1f / %.1f ms: %.2fx",
                  Median(scan), Median(bare), scan.size(), Median(scan) / Median(bare), Least(scan), Least(bare),
                  Least(scan) / Least(bare));
    return text;
}

class NoDialogs : public tw::Dialogs {
public:
    int answer = IDNO;
    int Show(HWND, const std::string&, const std::string&, UINT) override { return answer; }
};

void WriteDatabase(const std::string& folder, const std::string& plain) {
    twbench::WriteDatabase(folder + tw::kReferenceFileName, plain);
}

std::unique_ptr<tw::TMainForm> OpenForm(const std::string& programDir) {
    tw::MainFormOptions options;
    options.programDir = programDir;
    options.splashMilliseconds = 0;
    options.updateHost = "127.0.0.1:9";
    options.endsProgram = false;
    auto form = std::make_unique<tw::TMainForm>(options);
    form->Create();
    form->Show();
    return form;
}

// ---- the file phase

constexpr int kTopFolders = 20, kFoldersPerTop = 99, kFilesPerFolder = 100;
constexpr int kDatabaseNames = 100000;
constexpr size_t kMatchedBytes = 18 * 1024;
// Where the trees lie: on C:, so the same tree can be moved under Program
// Files and back by a rename.
const char kTree[] = "C:\\tw-bench-tree\\";
const char kProgramFilesTree[] = "C:\\Program Files\\tw-bench-tree\\";
const char kFindingsTree[] = "C:\\tw-bench-findings\\";

// A file name as they come on a user's disk: two to four syllables, often
// digits, one of the common extensions. The database's names are made the
// same way, so a lookup meets the same shared beginnings as on a real
// disk and is not settled by the first byte.
std::string RealisticName(std::mt19937& rng) {
    static const char* const syllables[] = {
        "win", "sys", "net", "up", "date", "ms", "tool", "bar", "svc", "host", "load", "er", "help", "mon",
        "data", "lib", "core", "web", "ie", "ad", "run", "set", "cfg", "log", "ex", "in", "cache", "reg",
        "tray", "kit", "pro", "lo", "ka", "mi", "zo", "tre", "vel", "qua", "shell", "dll", "agent", "hook"};
    static const char* const extensions[] = {".dll", ".exe", ".sys", ".dat", ".ini", ".txt", ".htm", ".gif",
                                             ".ocx", ".log", ".tmp", ".cab", ".hlp", ".chm", ".xml", ".js"};
    std::string name;
    for (unsigned n = 2 + rng() % 3; n > 0; --n) name += syllables[rng() % (sizeof syllables / sizeof *syllables)];
    if (rng() % 2) name += std::to_string(rng() % (rng() % 2 ? 10 : 1000));
    return name + extensions[rng() % (sizeof extensions / sizeof *extensions)];
}

// The database's file names, distinct whatever their case.
std::vector<std::string> DatabaseNames(std::set<std::string>& upper) {
    std::mt19937 rng(31);
    std::vector<std::string> names;
    while (static_cast<int>(names.size()) < kDatabaseNames) {
        std::string name = RealisticName(rng);
        if (upper.insert(tw::UpperCaseAscii(name)).second) names.push_back(std::move(name));
    }
    return names;
}

// The pest's bytes, and the bytes of a file that only has a pest's name.
std::string PestBytes(bool pest, int folder, size_t size = kMatchedBytes) {
    std::string bytes(size, pest ? 'P' : 'c');
    if (!pest) bytes.replace(0, 16, std::to_string(folder) + "-other-program");
    return bytes;
}

// The database name the first file of a folder of the big tree carries.
const std::string& MatchedName(const std::vector<std::string>& names, int folder) {
    return names[static_cast<size_t>(folder) * 50 % names.size()];
}

// 20 folders of 99 folders each, 100 files in every one of the 2,000; the
// first file of each folder carries a database name, and in every fourth
// folder it is the pest. The other names are in no database.
void MakeTree(const std::string& top, const std::vector<std::string>& names, const std::set<std::string>& upper,
              std::vector<std::string>& matched) {
    std::mt19937 rng(17);
    CreateDirectoryA(top.c_str(), nullptr);
    int folder = 0;
    auto fill = [&](const std::string& dir) {
        std::set<std::string> here;
        for (int f = 0; f < kFilesPerFolder; ++f) {
            std::string name;
            if (f == 0) {
                name = MatchedName(names, folder);
            } else {
                do name = RealisticName(rng);
                while (upper.count(tw::UpperCaseAscii(name)) || !here.insert(tw::UpperCaseAscii(name)).second);
            }
            const std::string path = dir + name;
            if (f == 0) matched.push_back(path);
            if (tw::IsFile(path)) continue;  // made by an earlier run
            tw::WriteFileBytes(path, f == 0 ? PestBytes(folder % 4 == 0, folder) : std::string());
        }
        ++folder;
    };
    for (int t = 0; t < kTopFolders; ++t) {
        const std::string a = top + "top" + std::to_string(t) + "\\";
        CreateDirectoryA(a.c_str(), nullptr);
        fill(a);
        for (int m = 0; m < kFoldersPerTop; ++m) {
            const std::string b = a + "sub" + std::to_string(m) + "\\";
            CreateDirectoryA(b.c_str(), nullptr);
            fill(b);
        }
    }
}

// 100 folders of 100 files, every one named as a database file and holding
// the same small pest; the names of the big tree's matched files are not
// among them.
constexpr int kFindings = 10000;
constexpr size_t kFindingBytes = 4096;
std::vector<std::string> FindingNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (int i = 0; i < kFindings; ++i) out.push_back(names[static_cast<size_t>(i) * 10 + 1]);
    return out;
}

void MakeFindingsTree(const std::string& top, const std::vector<std::string>& findingNames) {
    CreateDirectoryA(top.c_str(), nullptr);
    const std::string bytes = PestBytes(true, 0, kFindingBytes);
    for (int i = 0; i < kFindings; ++i) {
        const std::string dir = top + "f" + std::to_string(i / 100) + "\\";
        if (i % 100 == 0) CreateDirectoryA(dir.c_str(), nullptr);
        const std::string path = dir + findingNames[static_cast<size_t>(i)];
        if (!tw::IsFile(path)) tw::WriteFileBytes(path, bytes);
    }
}

// The floors: the files below folder by FindFirstFileW/FindNextFileW alone
// (no links followed), and the matched files opened, read to the end and
// closed by the bare calls.
size_t BareWalk(const std::wstring& folder) {
    size_t n = 0;
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW((folder + L"*.*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ++n;
        else if (std::wcscmp(entry.cFileName, L".") != 0 && std::wcscmp(entry.cFileName, L"..") != 0 &&
                 !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            n += BareWalk(folder + entry.cFileName + L"\\");
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    return n;
}

size_t BareReads(const std::vector<std::wstring>& files) {
    static std::vector<char> block(64 * 1024);
    size_t bytes = 0;
    for (const std::wstring& f : files) {
        HANDLE h = CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        DWORD got = 0;
        while (ReadFile(h, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0) bytes += got;
        CloseHandle(h);
    }
    return bytes;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void PrintSpread(const char* what, const std::vector<double>& values, const char* unit, const char* goal) {
    const twbench::Spread s = twbench::SpreadOf(values);
    std::printf("  %-56s min %8.2f%s, median %8.2f%s, max %8.2f%s (%s)\n", what, s.min, unit, s.median, unit, s.max,
                unit, goal);
}

std::string Md5Of(const std::string& bytes) {
    // The digest through the program's own function, of a file holding them.
    const std::string path = std::string(std::getenv("TEMP") ? std::getenv("TEMP") : ".") + "\\tw-bench-md5.tmp";
    tw::WriteFileBytes(path, bytes);
    std::string digest = tw::FileMd5(path);
    DeleteFileA(path.c_str());
    return digest;
}

// Where the checksum of a name-matched file spends its time under Wine:
// each step timed over all the matched files, the steps before it
// included, so the differences are the step's own cost per file.
void PrintChecksumSteps(const std::vector<std::string>& matched, long long bytes) {
    const double files = static_cast<double>(matched.size());
    std::vector<char> block(64 * 1024);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const auto perFile = [&](const char* what, auto step) {
        std::vector<double> rounds;
        for (int r = 0; r < 5; ++r) {
            const auto t0 = Clock::now();
            for (const std::string& m : matched) step(m);
            rounds.push_back(Ms(t0) * 1000 / files);
        }
        std::printf("  %-58s %7.1f us per file (median of 5)\n", what, Median(rounds));
    };
    const auto open = [&](const std::string& m) {
        return tw::UniqueHandle(tw::PathCreateFile(m, GENERIC_READ, share, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN));
    };
    std::printf("checksum steps, %zu files of %lld bytes on average:\n", matched.size(),
                bytes / static_cast<long long>(matched.size()));
    perFile("wide path and CreateFile, CloseHandle", [&](const std::string& m) { open(m); });
    perFile("... and one 64 KiB ReadFile", [&](const std::string& m) {
        auto f = open(m);
        DWORD got = 0;
        ReadFile(f.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr);
    });
    perFile("... and ReadFile to the end (the empty read)", [&](const std::string& m) {
        auto f = open(m);
        DWORD got = 0;
        while (ReadFile(f.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0) {
        }
    });
    perFile("... one ReadFile and GetFileInformationByHandle (volume too)", [&](const std::string& m) {
        auto f = open(m);
        BY_HANDLE_FILE_INFORMATION info;
        GetFileInformationByHandle(f.get(), &info);
        DWORD got = 0;
        ReadFile(f.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr);
    });
    perFile("... one ReadFile and GetFileSize", [&](const std::string& m) {
        auto f = open(m);
        DWORD high = 0;
        GetFileSize(f.get(), &high);
        DWORD got = 0;
        ReadFile(f.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr);
    });
    perFile("GetFileAttributes by path", [&](const std::string& m) { tw::PathAttributes(m); });
    const std::string content(kMatchedBytes, 'P');
    perFile("CryptoAPI MD5 of the bytes in memory (hash made and freed)", [&](const std::string&) {
        static tw::TCryptProvider provider;
        tw::TCryptHash md5(provider.get(), CALG_MD5);
        md5.Add(content);
        tw::HexOf(md5.Value());
    });
    for (const size_t kib : {64, 128, 256}) {
        const std::string what = "a " + std::to_string(kib) + " KiB buffer allocated, 18 KiB of it written";
        perFile(what.c_str(), [&](const std::string&) {
            std::unique_ptr<char[]> fresh(new char[kib * 1024]);
            std::memset(fresh.get(), 1, kMatchedBytes);
            block[0] = fresh[1];
        });
    }
    perFile("FileMd5, all of it", [&](const std::string& m) { tw::FileMd5(m); });
}

// ---- the registry phase


std::string Guid(std::mt19937& random) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%08X%04X}", static_cast<unsigned>(random()),
                  static_cast<unsigned>(random() & 0xFFFF), static_cast<unsigned>(random() & 0xFFFF),
                  static_cast<unsigned>(random() & 0xFFFF), static_cast<unsigned>(random()),
                  static_cast<unsigned>(random() & 0xFFFF));
    return text;
}

// 15,000 class keys under the user's CLSID, 2,500 of them with a key below
// that has one of its own: 20,000 keys. The names of the deepest keys are registry signatures
// (every hundredth), so the walk also reports.
std::vector<std::string> MakeKeys(std::mt19937& random, std::vector<std::string>& tops) {
    std::vector<std::string> signatures;
    const std::string clsid = "Software\\Classes\\CLSID\\";
    for (int i = 0; i < 15000; ++i) {
        std::string path = clsid + Guid(random);
        tops.push_back(path);
        int depth = i % 6 == 0 ? 3 : 1;
        for (int d = 1; d < depth; ++d) {
            const std::string name = d == 1 ? "InprocServer32" : Guid(random);
            path += "\\" + name;
            if (d == 2 && i % 600 == 0) signatures.push_back(name);
        }
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        if (key) RegCloseKey(key);
    }
    return signatures;
}

// ---- the cookie phase

size_t ReadEachFileOnce(const std::string& folder) {
    size_t bytes = 0;
    WIN32_FIND_DATAA entry;
    HANDLE h = FindFirstFileA((folder + "\\*@*.txt").c_str(), &entry);
    if (h == INVALID_HANDLE_VALUE) return 0;
    char block[1024];
    do {
        tw::UniqueHandle file(CreateFileA((folder + "\\" + entry.cFileName).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        DWORD got = 0;
        while (file && ReadFile(file.get(), block, sizeof block, &got, nullptr) && got > 0) bytes += got;
    } while (FindNextFileA(h, &entry));
    FindClose(h);
    return bytes;
}

std::string RandomText(std::mt19937& random, size_t length) {
    // No "=": a signature's text ends at the first one.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789.-_/";
    std::string s(length, 'a');
    for (char& c : s) c = letters[random() % (sizeof letters - 1)];
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        // The file and registry phases share their program folder and run together.
        std::fprintf(stderr, "usage: scan_bench WORK-FOLDER [files|registry|cookies|checksum|steps]\n");
        return 2;
    }
    std::string work = argv[1];
    const std::string only = argc > 2 ? argv[2] : "";
    const auto runs = [&](const char* part) { return only.empty() || only == part; };
    if (work.back() != '\\') work += '\\';
    tw::InitializeUi(GetModuleHandleA(nullptr));
    NoDialogs dialogs;
    tw::Application().SetDialogs(&dialogs);
    std::mt19937 random(11);
    const int rounds = 7;

    // ---- file and registry phases: the big tree on C:, with the pest's
    // checksum listed; it is moved under Program Files and back for the
    // complete scan's roots
    if (runs("files") || runs("registry") || runs("checksum") || runs("steps")) {
        const std::string listed = work + "program\\";
        std::set<std::string> upper;
        const std::vector<std::string> names = DatabaseNames(upper);
        std::string tree = kTree;
        if (tw::IsFile(std::string(kProgramFilesTree) + "top0\\sub0\\" + MatchedName(names, 1)))
            MoveFileA(kProgramFilesTree, kTree);  // left there by a run that was stopped
        std::vector<std::string> matched;
        MakeTree(tree, names, upper, matched);
        {
            // For bench.sh's md5sum of the same files.
            std::string list;
            for (const std::string& m : matched) list += m + "\n";
            tw::WriteFileBytes(work + "matched.lst", list);
        }
        if (only == "checksum") {
            // The checksum of every name-matched file, timed alone; bench.sh
            // runs md5sum over the same files between the rounds.
            long long bytes = 0;
            for (const std::string& m : matched) bytes += tw::FileSizeOf(m);
            const auto t0 = Clock::now();
            size_t digests = 0;
            for (const std::string& m : matched) digests += !tw::FileMd5(m).empty();
            const double ms = Ms(t0);
            std::printf("checksum: %zu files, %lld bytes, %.1f ms, %.2f ns per byte\n", digests, bytes, ms,
                        ms * 1e6 / static_cast<double>(bytes));
            // The floor under Wine: the same files opened and read whole.
            const auto t2 = Clock::now();
            std::vector<char> block(64 * 1024);
            for (const std::string& m : matched) {
                tw::UniqueHandle file(CreateFileA(m.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
                DWORD got = 0;
                while (file && ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) &&
                       got > 0) {
                }
            }
            std::printf("the same files opened and read, no checksum: %.2f ns per byte\n",
                        Ms(t2) * 1e6 / static_cast<double>(bytes));
            // What else a finding reads: the maker's name in its version
            // information, once per matched file.
            const auto t1 = Clock::now();
            size_t reportable = 0;
            for (const std::string& m : matched) reportable += tw::IsReportableFile(m);
            std::printf("version information of the same files: %.3f ms per file (%zu reportable)\n",
                        Ms(t1) / static_cast<double>(matched.size()), reportable);
            // A pest is a program file with a version resource to read: a copy
            // of the system's Notepad, a program of a pest's size that this
            // process has not loaded (the system's reader would find a loaded
            // one without reading the file).
            char program[MAX_PATH];
            GetSystemDirectoryA(program, MAX_PATH);
            const std::string copy = work + "versioned.exe";
            CopyFileA((std::string(program) + "\\notepad.exe").c_str(), copy.c_str(), FALSE);
            const char* self = copy.c_str();
            const auto t3 = Clock::now();
            for (int i = 0; i < 200; ++i) reportable += tw::IsReportableFile(self);
            std::printf("version information of a program file with one (%lld bytes): %.3f ms per file\n",
                        tw::FileSizeOf(copy), Ms(t3) / 200);
            // What the system's reader took for the same: its two calls, each
            // of which maps and parses the file.
            const auto t4 = Clock::now();
            for (int i = 0; i < 200; ++i) {
                DWORD ignored = 0;
                std::vector<char> data(GetFileVersionInfoSizeA(self, &ignored) + 1);
                GetFileVersionInfoA(self, 0, static_cast<DWORD>(data.size()), data.data());
            }
            std::printf("  the system's reader of the same file: %.3f ms per file\n", Ms(t4) / 200);
            return 0;
        }
        if (only == "steps") {
            long long bytes = 0;
            for (const std::string& m : matched) bytes += tw::FileSizeOf(m);
            PrintChecksumSteps(matched, bytes);
            return 0;
        }
        std::vector<std::string> tops;
        const std::vector<std::string> keySignatures = MakeKeys(random, tops);
        const std::string pestMd5 = Md5Of(PestBytes(true, 0));
        const std::string findingMd5 = Md5Of(PestBytes(true, 0, kFindingBytes));
        const std::vector<std::string> findingNames = FindingNames(names);
        // The database: the 100,000 names, the checksums of the big tree's
        // matched names and of the findings tree's (all of them for "many",
        // one for "one"), the registry signatures.
        const std::string many = work + "findings-many\\", one = work + "findings-one\\";
        for (const std::string* program : {&listed, &many, &one}) {
            CreateDirectoryA(program->c_str(), nullptr);
            std::string plain = "[Files]\r\n";
            for (size_t i = 0; i < names.size(); ++i) plain += names[i] + "=Benchmark signature " + std::to_string(i) + "\r\n";
            plain += "\r\n[Checksums]\r\n";
            for (int i = 0; i < kTopFolders * (kFoldersPerTop + 1); ++i) plain += MatchedName(names, i) + "=" + pestMd5 + "\r\n";
            for (size_t i = 0; i < findingNames.size(); ++i)
                plain += findingNames[i] + "=" + (program == &one && i > 0 ? std::string(32, '0') : findingMd5) + "\r\n";
            plain += "\r\n[Registry]\r\n";
            for (const std::string& k : keySignatures) plain += k + "=Benchmark key\r\n";
            for (int i = 0; i < 2000; ++i) plain += Guid(random) + "=Benchmark key\r\n";
            WriteDatabase(*program, plain);
        }
        {
            auto form = OpenForm(listed);
            Clock::time_point filesBegin, filesEnd;
            const auto scanOnce = [&](tw::TMainForm& f, const std::string& folder) {
                f.ScanNowPage->chkRegScan->SetChecked(false);
                f.ScanNowPage->chkSelect->SetChecked(true);
                f.Scan().OnPhase = [&](tw::ScanPhase p) {
                    if (p == tw::ScanPhase::Files) filesBegin = Clock::now();
                    if (p == tw::ScanPhase::End) filesEnd = Clock::now();
                };
                tw::TScanDriver& scan = f.Scan();
                scan.ScanFolder = folder;
                scan.btnNextClick();
                const double ms = std::chrono::duration<double, std::milli>(filesEnd - filesBegin).count();
                scan.btnStopClick();  // Finish or Report
                if (scan.State() == tw::ScanState::Reviewing) scan.EndReview();
                return ms;
            };

            // The file phase of a folder scan of the tree, against its floors.
            std::vector<std::wstring> wideMatched;
            for (const std::string& m : matched) wideMatched.push_back(Wide(m));
            size_t files = BareWalk(Wide(tree));  // warms the caches for all
            BareReads(wideMatched);
            scanOnce(*form, tree);
            std::vector<double> walkRatio, readRatio, phase, walkMs, readMs;
            size_t findings = 0;
            for (int r = 0; r < rounds; ++r) {
                double walk = 0, reads = 0, scanned = 0;
                const auto floors = [&] {
                    auto t0 = Clock::now();
                    files = BareWalk(Wide(tree));
                    walk = Ms(t0);
                    t0 = Clock::now();
                    BareReads(wideMatched);
                    reads = Ms(t0);
                };
                // Which goes first alternates, so what one leaves to the
                // other (caches) does not land on one side only.
                if (r % 2 == 0) {
                    floors();
                    scanned = scanOnce(*form, tree);
                } else {
                    scanned = scanOnce(*form, tree);
                    floors();
                }
                findings = form->Scan().Findings().size();
                phase.push_back(scanned);
                walkMs.push_back(walk);
                readMs.push_back(walk + reads);
                walkRatio.push_back(scanned / walk);
                readRatio.push_back(scanned / (walk + reads));
            }
            std::printf("file phase: a folder scan of %zu files in %d folders, %zu name matches of %zu bytes, %zu findings "
                        "(%d rounds, each against its own floors)\n",
                        files, kTopFolders * (kFoldersPerTop + 1), matched.size(), kMatchedBytes, findings, rounds);
            PrintSpread("the file phase", phase, " ms", "measured");
            PrintSpread("floor 1: the bare FindFirstFileW walk", walkMs, " ms", "floor");
            PrintSpread("floor 2: the walk and the matched files' bare reads", readMs, " ms", "floor");
            PrintSpread("phase / floor 1", walkRatio, "x", "goal <= 1.15x, the reads hidden behind the walk");
            PrintSpread("phase / floor 2", readRatio, "x", "no goal set");

            // A complete scan's roots on C: (Program Files, then the drive):
            // the tree elsewhere on C: is walked once, under Program Files
            // twice. The floor is one bare walk of C:.
            std::vector<std::string> roots;
            for (const std::string& f : tw::TScanEngine::FoldersOf(tw::ScanKind::Complete, ""))
                if (tw::SameName(f.substr(0, 2), "C:")) roots.push_back(f);
            tw::TScanDriver& scan = form->Scan();
            std::vector<double> elsewhere, inProgramFiles;
            size_t driveFiles = 0;
            int32_t walkedElsewhere = 0, walkedInProgramFiles = 0;
            for (int r = 0; r < 3; ++r) {
                for (const bool underProgramFiles : {false, true}) {
                    if (underProgramFiles && !MoveFileA(kTree, kProgramFilesTree)) break;
                    auto t0 = Clock::now();
                    driveFiles = BareWalk(L"C:\\");
                    const double floor = Ms(t0);
                    scan.Engine().Begin();
                    t0 = Clock::now();
                    scan.Engine().ScanFolders(roots);
                    const double ms = Ms(t0);
                    (underProgramFiles ? inProgramFiles : elsewhere).push_back(ms / floor);
                    (underProgramFiles ? walkedInProgramFiles : walkedElsewhere) = scan.Engine().Counters().FilesWalked;
                    if (underProgramFiles) MoveFileA(kProgramFilesTree, kTree);
                }
            }
            std::printf("the complete scan's roots on C: (%zu roots), %zu files on C: by the bare walk\n", roots.size(),
                        driveFiles);
            std::printf("  the tree elsewhere on C: %d files walked; under C:\\Program Files\\: %d\n", walkedElsewhere,
                        walkedInProgramFiles);
            PrintSpread("tree elsewhere: files walked / one bare walk of C:", elsewhere, "x", "no goal set");
            PrintSpread("tree under Program Files: the same", inProgramFiles, "x", "no goal set");
            // Each round's pair, the same tree in one place and the other.
            std::vector<double> pairs;
            for (size_t i = 0; i < elsewhere.size() && i < inProgramFiles.size(); ++i)
                pairs.push_back(inProgramFiles[i] / elsewhere[i]);
            PrintSpread("under Program Files / elsewhere", pairs, "x", "goal <= 1.1x");

            // A finding's own cost, measured directly: the same 10,000 files
            // read for their checksums, once with all of them listed (10,000
            // findings and their rows), once with one.
            MakeFindingsTree(kFindingsTree, findingNames);
            auto manyForm = OpenForm(many);
            auto oneForm = OpenForm(one);
            scanOnce(*manyForm, kFindingsTree);
            scanOnce(*oneForm, kFindingsTree);
            std::vector<double> perFinding, manyMs, oneMs;
            size_t manyFound = 0, oneFound = 0;
            for (int r = 0; r < 5; ++r) {
                double a = 0, b = 0;
                if (r % 2 == 0) {
                    a = scanOnce(*manyForm, kFindingsTree);
                    b = scanOnce(*oneForm, kFindingsTree);
                } else {
                    b = scanOnce(*oneForm, kFindingsTree);
                    a = scanOnce(*manyForm, kFindingsTree);
                }
                manyFound = manyForm->Scan().Findings().size();
                oneFound = oneForm->Scan().Findings().size();
                manyMs.push_back(a);
                oneMs.push_back(b);
                perFinding.push_back((a - b) / static_cast<double>(manyFound - oneFound));
            }
            std::printf("a finding's own cost: %d files of %zu bytes read in both, %zu findings against %zu "
                        "(5 paired rounds)\n", kFindings, kFindingBytes, manyFound, oneFound);
            PrintSpread("file phase with 10,000 findings", manyMs, " ms", "measured");
            PrintSpread("file phase with 1 finding (the floor)", oneMs, " ms", "floor");
            PrintSpread("the difference per finding", perFinding, " ms", "goal <= 0.1 ms");

            // "Always ignore" on the Report page of those 10,000 findings:
            // what one click costs, a row from the middle each time (the
            // exclusions' file written included). They are let go after.
            {
                tw::TScanDriver& review = manyForm->Scan();
                review.ScanFolder = kFindingsTree;
                review.btnNextClick();
                review.btnStopClick();  // "Report"
                tw::TListView& report = *manyForm->ReportPage->Report;
                std::vector<double> clicks;
                dialogs.answer = IDYES;
                for (int i = 0; i < 15 && report.Count() > 0; ++i) {
                    report.Select(report.Count() / 2);
                    const auto t0 = Clock::now();
                    review.btnIgnoreClick();
                    clicks.push_back(Ms(t0));
                }
                dialogs.answer = IDNO;
                std::printf("\"Always ignore\" on a report of %zu findings (%zu clicks):\n", manyFound, clicks.size());
                PrintSpread("one click", clicks, " ms", "no floor");
                review.EndReview();
                tw::TExclusions& exclusions = manyForm->Exclusions();
                while (!exclusions.Items().empty()) exclusions.Remove(0);
                exclusions.Save();
            }

            // The registry phase as the user's deep scan runs it, against a
            // bare walk of the same roots, in turns.
            const auto bareRoots = [] {
                return twtest::KeysBelow(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID") +
                       twtest::KeysBelow(HKEY_CURRENT_USER, "Software\\Classes\\CLSID") +
                       twtest::KeysBelow(HKEY_CLASSES_ROOT, "TYPELIB");
            };
            size_t keys = bareRoots();
            std::vector<double> bareKeys, walkKeys, ratios;
            int32_t examined = 0;
            for (int r = 0; r < rounds; ++r) {
                auto t0 = Clock::now();
                keys = bareRoots();
                bareKeys.push_back(Ms(t0));
                scan.Engine().Begin();
                t0 = Clock::now();
                scan.Engine().ScanRegistry(true);
                walkKeys.push_back(Ms(t0));
                ratios.push_back(walkKeys.back() / bareKeys.back());
                examined = scan.Counters().ObjectsScanned;
            }
            const twbench::Spread k = twbench::SpreadOf(ratios);
            std::printf("registry phase, the deep scan's roots: %zu keys (%d examined, %d reported); %s\n"
                        "  paired rounds: min %.2fx, median %.2fx, max %.2fx (goal <= 1.2x)\n",
                        keys, examined, scan.Counters().RegistryKeysIdentified, Ratio(walkKeys, bareKeys).c_str(),
                        k.min, k.median, k.max);
        }
        for (const std::string& top : tops) SHDeleteKeyA(HKEY_CURRENT_USER, top.c_str());
    }

    // ---- the cookie phase
    if (!runs("cookies")) return 0;
    const std::string cookies = work + "cookies";
    CreateDirectoryA(cookies.c_str(), nullptr);
    const int cookieFiles = 1000;
    std::vector<std::string> contents;
    for (int i = 0; i < cookieFiles; ++i) contents.push_back(RandomText(random, 200 + random() % 1300));
    for (int signatures : {10, 100, 1000, 10000}) {
        std::vector<std::string> texts;
        for (int i = 0; i < signatures; ++i) texts.push_back(RandomText(random, 8 + random() % 17));
        // One file in twenty holds a signature from the middle of the table.
        for (int i = 0; i < cookieFiles; ++i) {
            std::string body = contents[static_cast<size_t>(i)];
            if (i % 20 == 0) body.insert(body.size() / 2, texts[texts.size() / 2]);
            char name[64];
            std::snprintf(name, sizeof name, "\\user@site%04d.txt", i);
            tw::WriteFileBytes(cookies + name, body);
        }
        const std::string dir = work + "cookie" + std::to_string(signatures) + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
        std::string plain = "[Cookies]\r\n";
        for (const std::string& t : texts) plain += t + "=Benchmark cookie\r\n";
        WriteDatabase(dir, plain);
        auto form = OpenForm(dir);
        tw::TScanDriver& scan = form->Scan();
        auto t0 = Clock::now();
        const tw::TCookieMatcher matcher(form->Database().CookieTable.Keys);
        const double build = Ms(t0);
        ReadEachFileOnce(cookies);
        std::vector<double> bare, phase;
        for (int r = 0; r < rounds + 1; ++r) {
            scan.Engine().Begin();
            t0 = Clock::now();
            scan.Engine().ScanCookieFolder(cookies);
            if (r > 0) phase.push_back(Ms(t0));  // the first one builds the search
            t0 = Clock::now();
            ReadEachFileOnce(cookies);
            bare.push_back(Ms(t0));
        }
        std::printf("cookie phase: %5d signatures, %d files (%d found); %s; building the search, once per run: %.1f ms\n",
                    signatures, cookieFiles, scan.Counters().FilesIdentified, Ratio(phase, bare).c_str(), build);
    }
    return 0;
}
