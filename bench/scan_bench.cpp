// Prints how the scan's three searching phases compare with the least the
// system must do for the same input, measured in one run, in the real main
// window with the real message pump. Windows only; scripts/bench.sh runs
// it under Wine.
//
//   file phase      a disk shaped like a user's: 200,000 files in 2,000
//                   folders, one in a hundred named as a signature (18 KB
//                   each, read for its checksum) and a quarter of those the
//                   listed pest (500 findings), a FileTable of 100,000 names;
//                   against a bare FindFirstFile/FindNextFile walk; what a
//                   finding costs, from the same scan with none of the
//                   checksums listed (the same reads, no findings); and the
//                   checksum of the matched files per byte (bench.sh puts
//                   md5sum of the same files beside it); "steps" prints
//                   what each system call of that checksum costs a file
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
#include <memory>
#include <random>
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
    int Show(HWND, const std::string&, const std::string&, UINT) override { return IDNO; }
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
constexpr size_t kMatchedBytes = 18 * 1024;

std::string FileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%05d.dat", i);
    return name;
}

std::string MatchedName(int folder) {
    char name[32];
    std::snprintf(name, sizeof name, "sig%06d.exe", folder);
    return name;
}

// The pest's bytes, and the bytes of a file that only has a pest's name.
std::string PestBytes(bool pest, int folder) {
    std::string bytes(kMatchedBytes, pest ? 'P' : 'c');
    if (!pest) bytes.replace(0, 16, std::to_string(folder) + "-other-program");
    return bytes;
}

// 20 folders of 99 folders each, 100 files in every one of the 2,000; the
// first file of each folder carries a signature's name, and in every
// fourth folder it is the pest.
void MakeTree(const std::string& top, std::vector<std::string>& matched) {
    CreateDirectoryA(top.c_str(), nullptr);
    int folder = 0;
    auto fill = [&](const std::string& dir) {
        for (int f = 0; f < kFilesPerFolder; ++f) {
            const bool named = f == 0;
            const std::string path = dir + (named ? MatchedName(folder) : FileName(f));
            if (named) matched.push_back(path);
            if (tw::IsFile(path)) continue;  // made by an earlier run
            tw::WriteFileBytes(path, named ? PestBytes(folder % 4 == 0, folder) : std::string());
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

    // ---- file and registry phases: one program folder with the pest's
    // checksum listed, and one where no checksum is listed (the same names
    // and the same reads, no findings)
    if (runs("files") || runs("registry") || runs("checksum") || runs("steps")) {
        const std::string listed = work + "program\\", unlisted = work + "unlisted\\";
        const std::string tree = work + "tree\\";
        std::vector<std::string> matched;
        MakeTree(tree, matched);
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
        for (const std::string* program : {&listed, &unlisted}) {
            CreateDirectoryA(program->c_str(), nullptr);
            std::string plain = "[Files]\r\n";
            for (int i = 0; i < 100000; ++i) {
                char line[64];
                std::snprintf(line, sizeof line, "sig%06d.exe=Benchmark signature %d\r\n", i, i);
                plain += line;
            }
            plain += "\r\n[Checksums]\r\n";
            const std::string digest = program == &listed ? pestMd5 : std::string(32, '0');
            for (int i = 0; i < kTopFolders * (kFoldersPerTop + 1); ++i) plain += MatchedName(i) + "=" + digest + "\r\n";
            plain += "\r\n[Registry]\r\n";
            for (const std::string& s : keySignatures) plain += s + "=Benchmark key\r\n";
            for (int i = 0; i < 2000; ++i) plain += Guid(random) + "=Benchmark key\r\n";
            WriteDatabase(*program, plain);
        }
        {
            auto form = OpenForm(listed);
            auto plainForm = OpenForm(unlisted);
            struct Timed {
                tw::TMainForm* form;
                Clock::time_point filesBegin, filesEnd;
            } timed[] = {{form.get(), {}, {}}, {plainForm.get(), {}, {}}};
            for (Timed& t : timed) {
                t.form->ScanNowPage->chkRegScan->SetChecked(false);
                t.form->ScanNowPage->chkSelect->SetChecked(true);
                t.form->Scan().OnPhase = [&t](tw::ScanPhase p) {
                    if (p == tw::ScanPhase::Files) t.filesBegin = Clock::now();
                    if (p == tw::ScanPhase::End) t.filesEnd = Clock::now();
                };
            }
            const auto scanOnce = [&](Timed& t) {
                tw::TScanDriver& scan = t.form->Scan();
                scan.ScanFolder = tree;
                scan.btnNextClick();
                const double ms = std::chrono::duration<double, std::milli>(t.filesEnd - t.filesBegin).count();
                scan.btnStopClick();  // Finish or Report
                if (scan.State() == tw::ScanState::Reviewing) scan.EndReview();
                return ms;
            };
            size_t files = twtest::FilesBelow(tree);  // warms the caches for all
            scanOnce(timed[0]);
            std::vector<double> bare, phase, plainPhase, perFinding;
            size_t findings = 0;
            for (int r = 0; r < rounds; ++r) {
                auto t0 = Clock::now();
                files = twtest::FilesBelow(tree);
                bare.push_back(Ms(t0));
                // Which of the pair goes first alternates, so that what one
                // scan leaves to the next (caches, the other's report) does
                // not land on one side only.
                if (r % 2 == 0) {
                    phase.push_back(scanOnce(timed[0]));
                    plainPhase.push_back(scanOnce(timed[1]));
                } else {
                    plainPhase.push_back(scanOnce(timed[1]));
                    phase.push_back(scanOnce(timed[0]));
                }
                findings = timed[0].form->Scan().Findings().size();
                perFinding.push_back((phase.back() - plainPhase.back()) / static_cast<double>(findings));
            }
            std::printf("file phase: %zu files in %d folders, %zu name matches of %zu bytes, %zu findings; %s\n",
                        files, kTopFolders * (kFoldersPerTop + 1), matched.size(), kMatchedBytes, findings,
                        Ratio(phase, bare).c_str());
            const twbench::Spread f = twbench::SpreadOf(perFinding);
            std::printf("  a finding's own cost (the same scan with no checksum listed, paired): "
                        "min %.3f ms, median %.3f ms, max %.3f ms (goal <= 0.1 ms)\n",
                        f.min, f.median, f.max);

            // The same finding's cost in its two parts, each timed alone, so
            // the machine's noise in two whole scans does not hide them: the
            // recognizer on the matched files with and without the checksum
            // listed, and the rows the tick adds to the Report page.
            const tw::TRecognizer recognizeListed(form->Database(), nullptr), recognizeUnlisted(plainForm->Database(), nullptr);
            std::vector<double> recognized, rows;
            const std::vector<tw::TFinding> kept = form->Scan().Findings();
            tw::TListView& list = *form->ReportPage->Report;
            for (int r = 0; r < rounds; ++r) {
                auto t0 = Clock::now();
                size_t n = 0;
                for (const std::string& m : matched) n += recognizeListed.File(m).has_value();
                const double listedMs = Ms(t0);
                t0 = Clock::now();
                for (const std::string& m : matched) n -= recognizeUnlisted.File(m).has_value();
                recognized.push_back((listedMs - Ms(t0)) / static_cast<double>(n));
                list.Clear();
                t0 = Clock::now();
                list.BeginUpdate();
                for (size_t i = 0; i < kept.size(); ++i) {
                    const tw::TReportRow row = tw::RowOf(kept[i]);
                    list.AddRow(row.Filename, {row.Location, row.Description}, static_cast<LPARAM>(i));
                }
                list.EndUpdate();
                rows.push_back(Ms(t0) / static_cast<double>(kept.size()));
            }
            list.Clear();
            const twbench::Spread g = twbench::SpreadOf(recognized), w = twbench::SpreadOf(rows);
            std::printf("  of it, the recognizer (listed against not, same files): min %.3f ms, median %.3f ms, max %.3f ms\n"
                        "  and the finding's row on the Report page: min %.3f ms, median %.3f ms, max %.3f ms\n",
                        g.min, g.median, g.max, w.min, w.median, w.max);

            // The registry phase as the user's deep scan runs it, against a
            // bare walk of the same roots, in turns.
            tw::TScanDriver& scan = form->Scan();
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
