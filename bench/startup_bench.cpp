// Prints how long the real program takes to start, as a user waits for it:
// Tarnwick.exe launched as a process of its own, from a folder with the
// sample database and from one with the large database, timed from the
// launch to the splash, and from the splash's close to the update
// question, which ends the creation steps. The splash's own 3 seconds are
// printed apart, so the start-up without them is plain to see. Windows
// only; scripts/bench.sh runs it under Wine.
#include "LargeDatabase.h"
#include "ProgramRun.h"
#include "win/ProgramDir.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using twbench::ProgramRun;

ProgramRun Median(std::vector<ProgramRun> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const ProgramRun& a, const ProgramRun& b) { return a.WithoutSplash() < b.WithoutSplash(); });
    return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = argc > 1 ? argv[1] : ".";
    if (work.back() != '\\' && work.back() != '/') work += '\\';
    const std::string bin = tw::ProgramDirectoryOfExe();
    const std::string sample = work + "sample\\";
    twbench::MakeProgramFolder(sample, bin);
    CopyFileA((bin + "Reference.dat").c_str(), (sample + "Reference.dat").c_str(), FALSE);
    // The large databases: 100,000 and a million file entries, the other
    // tables in the same proportion.
    struct Large {
        int files;
        std::string folder;
        size_t bytes = 0;
    };
    std::vector<Large> larges = {{100000, work + "large100k\\"}, {1000000, work + "large1m\\"}};
    for (Large& l : larges) {
        twbench::MakeProgramFolder(l.folder, bin);
        std::vector<std::string> names;
        const std::string plain = twbench::MakeDatabaseText(l.files, l.files / 5, l.files / 20, names);
        l.bytes = plain.size();
        twbench::WriteDatabase(l.folder + "Reference.dat", plain);
    }

    // One start first that is not counted: the system's own first-start
    // work is no part of either figure. Then each large start paired with
    // a sample start just before it, so both meet the same machine, and
    // the ratio taken pair by pair.
    const int rounds = 5;
    std::vector<ProgramRun> sampleRuns;
    std::vector<std::vector<double>> ratios(larges.size());
    std::vector<std::vector<ProgramRun>> largeRuns(larges.size());
    ProgramRun run;
    bool ok = twbench::RunProgram(sample, run);
    for (int r = 0; ok && r < rounds; ++r) {
        for (size_t i = 0; ok && i < larges.size(); ++i) {
            ProgramRun s, l;
            ok = twbench::RunProgram(sample, s) && twbench::RunProgram(larges[i].folder, l);
            sampleRuns.push_back(s);
            largeRuns[i].push_back(l);
            ratios[i].push_back(l.Total() / s.Total());
        }
    }
    if (!ok) {
        std::printf("the program did not reach its update question, or did not end when closed\n");
        return 1;
    }
    const ProgramRun s = Median(sampleRuns);
    std::printf("start-up of Tarnwick.exe, launch to the update question (medians of %d)\n", rounds);
    std::printf("                              sample database");
    for (const Large& l : larges) std::printf("   %7d files (%zu bytes)", l.files, l.bytes);
    std::printf("\n  launch to splash          %12.0f ms", s.toSplash);
    for (const auto& runs : largeRuns) std::printf(" %26.0f ms", Median(runs).toSplash);
    std::printf("\n  splash shown (the load)   %12.0f ms", s.splash);
    for (const auto& runs : largeRuns) std::printf(" %26.0f ms", Median(runs).splash);
    std::printf("\n  splash closed to question %12.0f ms", s.toQuestion);
    for (const auto& runs : largeRuns) std::printf(" %26.0f ms", Median(runs).toQuestion);
    std::printf("\n  launch to question        %12.0f ms", s.Total());
    for (const auto& runs : largeRuns) std::printf(" %26.0f ms", Median(runs).Total());
    std::printf("\n");
    for (size_t i = 0; i < larges.size(); ++i) {
        const twbench::Spread r = twbench::SpreadOf(ratios[i]);
        std::printf("  launch to question, %7d files against the sample, paired: min %.2fx, median %.2fx, max %.2fx\n",
                    larges[i].files, r.min, r.median, r.max);
    }
    return 0;
}
