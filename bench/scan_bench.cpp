// Prints how the scan's three searching phases compare with the least the
// system must do for the same input, measured in one run, in the real main
// window with the real message pump. Windows only; scripts/bench.sh runs
// it under Wine.
//
//   file phase      a tree of 100,000 files in 1,000 folders, a FileTable of
//                   100,000 names, against a bare FindFirstFile/FindNextFile
//                   walk of the same tree
//   registry phase  20,000 class keys (some three levels deep) under a test
//                   key, against a bare RegEnumKeyEx walk of the same keys
//   cookie phase    1,000 cookie files against reading each file once, with
//                   10 to 10,000 cookie signatures
#include "app/MainForm.h"
#include "base/FileIo.h"
#include "refdb/CookieMatcher.h"
#include "ui/Application.h"
#include "win/Handle.h"
#include "BareWalks.h"
#include "LargeDatabase.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

constexpr int kTopFolders = 10, kFoldersPerTop = 99, kFilesPerFolder = 100;

std::string FileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%05d.dat", i);
    return name;
}

// 10 folders of 99 folders each, 100 files in every one of the 1,000;
// one file in ten folders carries a signature's name (and is read for its
// digest, which does not match).
void MakeTree(const std::string& top) {
    CreateDirectoryA(top.c_str(), nullptr);
    int folder = 0;
    auto fill = [&](const std::string& dir) {
        for (int f = 0; f < kFilesPerFolder; ++f) {
            const bool named = f == 0 && folder % 10 == 0;
            tw::WriteFileBytes(dir + (named ? "sig000042.exe" : FileName(f)), named ? "not the pest" : "");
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

// ---- the registry phase

const char kBenchKey[] = "Software\\Tarnwick Bench";

std::string Guid(std::mt19937& random) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%08X%04X}", static_cast<unsigned>(random()),
                  static_cast<unsigned>(random() & 0xFFFF), static_cast<unsigned>(random() & 0xFFFF),
                  static_cast<unsigned>(random() & 0xFFFF), static_cast<unsigned>(random()),
                  static_cast<unsigned>(random() & 0xFFFF));
    return text;
}

// 15,000 class keys, 2,500 of them with a key below that has one of its
// own: 20,000 keys. The names of the deepest keys are registry signatures
// (every hundredth), so the walk also reports.
std::vector<std::string> MakeKeys(std::mt19937& random) {
    std::vector<std::string> signatures;
    const std::string clsid = std::string(kBenchKey) + "\\CLSID\\";
    for (int i = 0; i < 15000; ++i) {
        std::string path = clsid + Guid(random);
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
        std::fprintf(stderr, "usage: scan_bench WORK-FOLDER [files|registry|cookies]\n");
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

    // ---- file and registry phases, one program folder and database
    if (runs("files") || runs("registry")) {
        const std::string program = work + "program\\";
        CreateDirectoryA(program.c_str(), nullptr);
        const std::string tree = work + "tree\\";
        if (GetFileAttributesA((tree + "top9\\sub98\\file00099.dat").c_str()) == INVALID_FILE_ATTRIBUTES) MakeTree(tree);
        SHDeleteKeyA(HKEY_CURRENT_USER, kBenchKey);
        const std::vector<std::string> keySignatures = MakeKeys(random);
        {
            std::string plain = "[Files]\r\n";
            for (int i = 0; i < 100000; ++i) {
                char line[64];
                std::snprintf(line, sizeof line, "sig%06d.exe=Benchmark signature %d\r\n", i, i);
                plain += line;
            }
            plain += "\r\n[Checksums]\r\nsig000042.exe=00000000000000000000000000000000\r\n\r\n[Registry]\r\n";
            for (const std::string& s : keySignatures) plain += s + "=Benchmark key\r\n";
            for (int i = 0; i < 2000; ++i) plain += Guid(random) + "=Benchmark key\r\n";
            WriteDatabase(program, plain);
        }
        {
            auto form = OpenForm(program);
            tw::TScanDriver& scan = form->Scan();
            form->ScanNowPage->chkRegScan->SetChecked(false);
            form->ScanNowPage->chkSelect->SetChecked(true);
            Clock::time_point filesBegin, filesEnd;
            scan.OnPhase = [&](tw::ScanPhase p) {
                if (p == tw::ScanPhase::Files) filesBegin = Clock::now();
                if (p == tw::ScanPhase::End) filesEnd = Clock::now();
            };
            size_t files = twtest::FilesBelow(tree);  // warms the caches for both
            std::vector<double> bare, phase;
            for (int r = 0; r < rounds; ++r) {
                auto t0 = Clock::now();
                files = twtest::FilesBelow(tree);
                bare.push_back(Ms(t0));
                scan.ScanFolder = tree;
                scan.btnNextClick();
                phase.push_back(std::chrono::duration<double, std::milli>(filesEnd - filesBegin).count());
                scan.btnStopClick();  // Finish or Report
                if (scan.State() == tw::ScanState::Reviewing) scan.EndReview();
            }
            std::printf("file phase: %zu files in %d folders; %s\n", files, kTopFolders * (kFoldersPerTop + 1),
                        Ratio(phase, bare).c_str());

            std::vector<double> bareKeys, walkKeys;
            size_t keys = twtest::KeysBelow(HKEY_CURRENT_USER, std::string(kBenchKey) + "\\CLSID");
            int32_t examined = 0;
            for (int r = 0; r < rounds; ++r) {
                auto t0 = Clock::now();
                keys = twtest::KeysBelow(HKEY_CURRENT_USER, std::string(kBenchKey) + "\\CLSID");
                bareKeys.push_back(Ms(t0));
                scan.ResetScanCounters();
                t0 = Clock::now();
                scan.ScanRegistryKey(HKEY_CURRENT_USER, std::string(kBenchKey) + "\\CLSID");
                walkKeys.push_back(Ms(t0));
                examined = scan.Counters().ObjectsScanned;
            }
            std::printf("registry phase: %zu keys (%d examined, %d reported); %s\n", keys, examined,
                        scan.Counters().RegistryKeysIdentified, Ratio(walkKeys, bareKeys).c_str());
        }
        SHDeleteKeyA(HKEY_CURRENT_USER, kBenchKey);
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
            scan.ResetScanCounters();
            t0 = Clock::now();
            scan.ScanCookieFolder(cookies);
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
