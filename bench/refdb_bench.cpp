// Prints how long the database load takes against the bare read and
// decipher of the same file, and how fast FindSignature answers. Figures,
// not verdicts: run it (scripts/bench.sh) and read them.

#include "LargeDatabase.h"
#include "base/FileIo.h"
#include "refdb/Crypt.h"
#include "refdb/Lookup.h"
#include "refdb/ReferenceDatabase.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    const tw::TCipherKey& key = tw::DatabaseKey();

    std::vector<std::string> names;
    const std::string plain = twbench::MakeDatabaseText(twbench::kFiles, twbench::kRegistry, twbench::kCookies, names);
    twbench::WriteDatabase(dir + "Reference.dat", plain);
    std::printf("database: %zu bytes, 100,000 files with checksums, 20,000 registry keys, "
                "5,000 cookies\n", plain.size());

    const int rounds = 5;
    double bare = 1e9, load = 1e9;
    tw::ReferenceDatabase db;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        const std::string data = tw::ReadFileBytes(dir + "Reference.dat");
        std::string out(data.size(), '\0');
        tw::DecipherBuffer(data.data(), data.size(), out.data(), key, out.size());
        bare = std::min(bare, Seconds(t0));

        db.Clear();
        tw::LoadReport report;
        long pumps = 0;
        t0 = Clock::now();
        tw::LoadReferenceDatabase(dir, key, db, report, [&] { ++pumps; });
        load = std::min(load, Seconds(t0));
    }
    std::printf("read + decipher: %8.1f ms (best of %d)\n", bare * 1e3, rounds);
    std::printf("full load:       %8.1f ms (best of %d)\n", load * 1e3, rounds);
    std::printf("ratio load / read+decipher: %.1f\n", load / bare);

    std::mt19937 rng(7);
    std::vector<std::string> probes;
    for (int i = 0; i < 200000; ++i)
        probes.push_back(i % 2 ? names[rng() % names.size()] : "clean" + std::to_string(rng()) + ".dll");
    long found = 0;
    const auto t0 = Clock::now();
    for (const std::string& p : probes) found += tw::FindSignature(p, db.FileTable.Keys) >= 0;
    const double t = Seconds(t0);
    std::printf("FindSignature: %.0f lookups/s over %zu keys (%ld of %zu found)\n",
                probes.size() / t, db.FileTable.Count(), found, probes.size());
    tw::RemoveFile(dir + "Reference.dat");
    return 0;
}
