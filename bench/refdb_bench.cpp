// Prints what a user waits for in the reference database, measured with the
// message pump the program really uses (under Windows a window exists and
// every pump call is tw::Application's own; natively there is no window and
// no pump). Figures, not verdicts: scripts/bench.sh runs it natively and
// under Wine, and a person reads them.
//
//   refdb_bench DIR          the 100,000-file database: the load against the
//                            bare read and decipher of the same file, the
//                            signatures loaded per second, FindSignature's
//                            lookups per second
//   refdb_bench make N DIR   writes DIR/Reference.dat with N files
//   refdb_bench peak DIR     loads DIR/Reference.dat in a fresh process and
//                            prints the peak memory against the file's size

#include "LargeDatabase.h"
#include "base/FileIo.h"
#include "base/MessagePump.h"
#include "refdb/Crypt.h"
#include "refdb/Lookup.h"
#include "refdb/ReferenceDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include "ui/Application.h"

#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The pump the program hands the load and the lookups. Under Windows it
// is the application's own, with a visible window on the thread, so each
// look at the queue costs what it costs the program.
tw::MessagePump RealPump() {
#ifdef _WIN32
    tw::InitializeUi(GetModuleHandleA(nullptr));
    static HWND window = CreateWindowExA(0, "STATIC", "refdb_bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                         200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    (void)window;
    tw::Application().ProcessMessagesNow();
    return tw::Application().Pump();
#else
    return {};
#endif
}

const char* PumpName() {
#ifdef _WIN32
    return "the application's pump, one window";
#else
    return "none (no window natively)";
#endif
}

// Peak and current memory of this process, in bytes.
struct MemoryFigures {
    double peak = 0, now = 0;
    const char* what = "";
};

MemoryFigures Memory() {
    MemoryFigures m;
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
    m.peak = static_cast<double>(pmc.PeakWorkingSetSize);
    m.now = static_cast<double>(pmc.WorkingSetSize);
    m.what = "working set";
#else
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    m.peak = static_cast<double>(ru.ru_maxrss) * 1024.0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        long pages = 0, resident = 0;
        if (std::fscanf(f, "%ld %ld", &pages, &resident) == 2) m.now = resident * 4096.0;
        std::fclose(f);
    }
    m.what = "resident set";
#endif
    return m;
}

double PeakPrivateBytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
    return static_cast<double>(pmc.PeakPagefileUsage);
#else
    return 0;
#endif
}

double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }

void WriteDatabase(const std::string& dir, const std::string& plain) {
    twbench::WriteDatabase(dir + tw::kReferenceFileName, plain);
}

struct LoadFigures {
    double bare = 1e9, twoBuffers = 1e9, load = 1e9;
    std::vector<double> ratios;  // load / floor, round by round
    size_t keys = 0;
};

// The floor and the load taken in turn, round by round, so each pair sees
// the same machine; the ratio is taken within each pair.
LoadFigures MeasureLoad(const std::string& dir, const tw::MessagePump& pump, tw::ReferenceDatabase& db) {
    const tw::TCipherKey& key = tw::DatabaseKey();
    LoadFigures f;
    const int rounds = 7;
    for (int r = 0; r < rounds; ++r) {
        // The floor: the file read into one buffer and deciphered there.
        auto t0 = Clock::now();
        {
            tw::ByteBuffer data = tw::ReadFileBuffer(dir + tw::kReferenceFileName);
            tw::DecipherBuffer(data.data(), data.size, data.data(), key, data.size);
        }
        const double bare = Seconds(t0);
        f.bare = std::min(f.bare, bare);
        // The plain way: a string read, a second string deciphered into.
        t0 = Clock::now();
        {
            const std::string data = tw::ReadFileBytes(dir + tw::kReferenceFileName);
            std::string out(data.size(), '\0');
            tw::DecipherBuffer(data.data(), data.size(), out.data(), key, out.size());
        }
        f.twoBuffers = std::min(f.twoBuffers, Seconds(t0));

        db.Clear();
        tw::LoadReport report;
        t0 = Clock::now();
        tw::LoadReferenceDatabase(dir, key, db, report, pump);
        const double load = Seconds(t0);
        f.load = std::min(f.load, load);
        f.ratios.push_back(load / bare);
    }
    // Every key the load read: the four sections' entries (OtherKill's
    // are inside ProcessTable).
    f.keys = db.FileTable.Count() + db.ChecksumTable.Count() + db.CookieTable.Count() +
             db.RegistryTable.Count() + (db.ProcessTable.Count() - db.FileTable.Count());
    return f;
}

// How one load divides, best of three: the steps LoadReferenceDatabase
// takes, timed one by one.
void PrintSteps(const std::string& dir, const tw::MessagePump& pump) {
    double read = 1e9, decipher = 1e9, fill = 1e9, fillNoPump = 1e9;
    for (int r = 0; r < 3; ++r) {
        auto t0 = Clock::now();
        tw::ByteBuffer text = tw::ReadFileBuffer(dir + tw::kReferenceFileName);
        read = std::min(read, Seconds(t0));
        t0 = Clock::now();
        tw::DecipherBuffer(text.data(), text.size, text.data(), tw::DatabaseKey(), text.size);
        decipher = std::min(decipher, Seconds(t0));
        tw::ByteBuffer copy = tw::ByteBuffer::Copy(text.view());
        tw::ReferenceDatabase db;
        t0 = Clock::now();
        tw::FillTables(std::move(text), db, pump);
        fill = std::min(fill, Seconds(t0));
        db.Clear();
        t0 = Clock::now();
        tw::FillTables(std::move(copy), db);
        fillNoPump = std::min(fillNoPump, Seconds(t0));
    }
    std::printf("  steps: read %.1f ms, decipher in place %.1f ms, tables %.1f ms (%.1f ms without the pump)\n",
                read * 1e3, decipher * 1e3, fill * 1e3, fillNoPump * 1e3);
}

void PrintLoad(const char* title, const LoadFigures& f) {
    std::printf("%s\n", title);
    std::printf("  read + decipher in one buffer:       %8.1f ms (best of 7)\n", f.bare * 1e3);
    std::printf("  read + decipher into a second buffer: %7.1f ms (best of 7)\n", f.twoBuffers * 1e3);
    std::printf("  full load:                           %8.1f ms (best of 7)\n", f.load * 1e3);
    std::vector<double> r = f.ratios;
    std::sort(r.begin(), r.end());
    std::printf("  ratio load / read+decipher in one buffer, paired rounds: min %.2f, median %.2f, max %.2f (goal <= 1.5)\n",
                r.front(), r[r.size() / 2], r.back());
    std::printf("  signatures loaded per second: %.2f million (%zu keys; goal >= 2)\n",
                static_cast<double>(f.keys) / f.load / 1e6, f.keys);
}

int Standard(const std::string& dir) {
    const tw::MessagePump pump = RealPump();
    std::printf("pump: %s\n", PumpName());
    if (pump) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 1000000; ++i) pump();
        std::printf("  one pump call: %.1f ns (mean of 1,000,000)\n", Seconds(t0) * 1e3);
    }

    std::vector<std::string> names;
    std::string plain = twbench::MakeDatabaseText(twbench::kFiles, twbench::kRegistry, twbench::kCookies, names);
    WriteDatabase(dir, plain);
    std::printf("database: %zu bytes, 100,000 files with checksums, 20,000 registry keys, "
                "5,000 cookies\n", plain.size());
    tw::ReferenceDatabase db;
    PrintLoad("load:", MeasureLoad(dir, pump, db));
    PrintSteps(dir, pump);

    std::mt19937 rng(7);
    std::vector<std::string> probes;
    for (int i = 0; i < 400000; ++i)
        probes.push_back(i % 2 ? names[rng() % names.size()] : "clean" + std::to_string(rng()) + ".dll");
    long found = 0;
    auto t0 = Clock::now();
    for (const std::string& p : probes) found += tw::FindSignature(p, db.FileTable.Keys, pump) >= 0;
    const double t = Seconds(t0);
    std::printf("FindSignature: %.2f million lookups/s over %zu keys (%ld of %zu found; goal >= 1)\n",
                static_cast<double>(probes.size()) / t / 1e6, db.FileTable.Count(), found, probes.size());

    // The same with 2,000 "OtherKill" names that are also in "Files": the
    // process table then holds equal keys, whose order the exact quicksort
    // decides.
    std::vector<std::string> names2;
    plain = twbench::MakeDatabaseText(twbench::kFiles, twbench::kRegistry, twbench::kCookies, names2, 2000);
    WriteDatabase(dir, plain);
    std::printf("database: %zu bytes, as above plus 2,000 OtherKill names also in Files\n", plain.size());
    PrintLoad("load with ties in ProcessTable:", MeasureLoad(dir, pump, db));
    PrintSteps(dir, pump);

    // A million file entries, the other tables in proportion.
    std::vector<std::string> names3;
    plain = twbench::MakeDatabaseText(1000000, 200000, 50000, names3);
    WriteDatabase(dir, plain);
    plain.clear();
    plain.shrink_to_fit();
    std::printf("database: %lld bytes, 1,000,000 files with checksums, 200,000 registry keys, 50,000 cookies\n",
                tw::FileSizeOf(dir + tw::kReferenceFileName));
    PrintLoad("load at a million:", MeasureLoad(dir, pump, db));
    db.Clear();
    PrintSteps(dir, pump);
    tw::RemoveFile(dir + tw::kReferenceFileName);
    return 0;
}

int Make(int files, const std::string& dir) {
    std::vector<std::string> names;
    WriteDatabase(dir, twbench::MakeDatabaseText(files, twbench::kRegistry, twbench::kCookies, names));
    return 0;
}

int Peak(const std::string& dir) {
    const tw::MessagePump pump = RealPump();
    const long long size = tw::FileSizeOf(dir + tw::kReferenceFileName);
    const MemoryFigures before = Memory();
    tw::ReferenceDatabase db;
    tw::LoadReport report;
    const auto t0 = Clock::now();
    tw::LoadReferenceDatabase(dir, tw::DatabaseKey(), db, report, pump);
    const double t = Seconds(t0);
    const MemoryFigures after = Memory();
    std::printf("database: %.1f MB, %zu files with checksums; loaded in %.0f ms\n", Mb(static_cast<double>(size)),
                db.FileTable.Count(), t * 1e3);
    std::printf("  %s before the load %.1f MB, peak %.1f MB, after %.1f MB\n", after.what, Mb(before.now),
                Mb(after.peak), Mb(after.now));
    if (const double priv = PeakPrivateBytes(); priv > 0)
        std::printf("  peak private bytes %.1f MB\n", Mb(priv));
    std::printf("  peak / file size: %.2f; (peak - before) / file size: %.2f (goal <= 3)\n",
                after.peak / static_cast<double>(size), (after.peak - before.now) / static_cast<double>(size));
    return 0;
}

std::string Folder(std::string dir) {
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A fixed threshold: every large block comes fresh from the system and
    // goes back to it, as in the program's one load per run. Left to adapt,
    // glibc would hand later rounds memory an earlier round had touched.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "make") return Make(std::atoi(args[1].c_str()), Folder(args[2]));
    if (args.size() == 2 && args[0] == "peak") return Peak(Folder(args[1]));
    return Standard(Folder(args.empty() ? "." : args[0]));
}
