#pragma once
// Runs the real Tarnwick.exe as a user starts it, as a process of its own,
// and times it: from the launch to the splash, the splash itself, from the
// splash's close to the update question (the end of the creation steps),
// and from the main window's close to the end of the process. Windows
// only; the benchmarks that start the program share it.

#include <windows.h>

#include <string>
#include <vector>

namespace twbench {

struct ProgramRun {
    double toSplash = 0, splash = 0, toQuestion = 0, toExit = 0;
    double WithoutSplash() const { return toSplash + toQuestion; }
    double Total() const { return toSplash + splash + toQuestion; }
};

// Starts folder + "Tarnwick.exe" in folder, answers No to the update
// question and closes the main window. False when the program did not
// reach its question, or did not end within exitWaitMs of the close.
bool RunProgram(const std::string& folder, ProgramRun& result, DWORD exitWaitMs = 10000);

// A folder holding a copy of the built Tarnwick.exe and no settings file.
void MakeProgramFolder(const std::string& folder, const std::string& bin);

// Minimum, median and maximum.
struct Spread {
    double min = 0, median = 0, max = 0;
};
Spread SpreadOf(std::vector<double> values);

// Runs a and b once a round, each first every other round, so that what
// one leaves to the other (caches, the machine's other work) does not land
// on one side only.
template <typename A, typename B>
void InTurns(int rounds, A&& a, B&& b) {
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            a();
            b();
        } else {
            b();
            a();
        }
    }
}

}  // namespace twbench
