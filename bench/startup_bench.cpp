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
    const std::string sample = work + "sample\\", large = work + "large\\";
    twbench::MakeProgramFolder(sample, bin);
    CopyFileA((bin + "Reference.dat").c_str(), (sample + "Reference.dat").c_str(), FALSE);
    twbench::MakeProgramFolder(large, bin);
    std::vector<std::string> names;
    const std::string plain = twbench::MakeDatabaseText(twbench::kFiles, twbench::kRegistry, twbench::kCookies, names);
    twbench::WriteDatabase(large + "Reference.dat", plain);

    // One start first that is not counted: the system's own first-start
    // work is no part of either figure. Then the two in turns, so both
    // meet the same machine.
    const int rounds = 3;
    std::vector<ProgramRun> sampleRuns, largeRuns;
    ProgramRun run;
    bool ok = twbench::RunProgram(sample, run);
    for (int r = 0; ok && r < rounds; ++r) {
        ok = twbench::RunProgram(sample, run);
        sampleRuns.push_back(run);
        ok = ok && twbench::RunProgram(large, run);
        largeRuns.push_back(run);
    }
    if (!ok) {
        std::printf("the program did not reach its update question, or did not end when closed\n");
        return 1;
    }
    const ProgramRun s = Median(sampleRuns), l = Median(largeRuns);
    std::printf("start-up of Tarnwick.exe, launch to the update question (median of %d)\n", rounds);
    std::printf("                              sample database   large database (%zu bytes)\n", plain.size());
    std::printf("  launch to splash          %12.0f ms %14.0f ms\n", s.toSplash, l.toSplash);
    std::printf("  splash shown              %12.0f ms %14.0f ms\n", s.splash, l.splash);
    std::printf("  splash closed to question %12.0f ms %14.0f ms\n", s.toQuestion, l.toQuestion);
    std::printf("  without the splash        %12.0f ms %14.0f ms\n", s.WithoutSplash(), l.WithoutSplash());
    return 0;
}
