// The real Tarnwick.exe killed at random moments of its shutdown write,
// many times: each time Tarnwick.ini must be the old file or the new one,
// byte for byte, and the next start must leave no temporary file behind.
//
// Several copies of the program run side by side, each in a folder of its
// own, so that the starts (the database load, the first window) are paid
// once per round and not once per kill. The kills themselves come one after another, so that
// no other program's shutdown disturbs their timing.
#include "RealProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace twtest {
namespace {

// Large enough that the shutdown write takes a while and the kills spread
// over all of it; TotalScans in hexadecimal is written back in decimal, so
// the statistics writer always rewrites the file, and section Settings is
// missing, so the profile writer adds every key.
std::string OldIni() {
    std::string text =
        "[General]\r\nTotalScans=0x10\r\nObjectsRemoved=3\r\nObjectsQuarantined=1\r\nLastScan=-1\r\n\r\n";
    for (int s = 0; s < 300; ++s) {
        text += "[Extra" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 50; ++k)
            text += "key" + std::to_string(k) + "=value " + std::to_string(s * 100 + k) + "\r\n";
        text += "\r\n";
    }
    return text;
}

// Where in the shutdown write a kill landed, told by what it left.
enum Phase { kBefore, kSettings, kStatistics, kReplaced, kPhaseCount };
const char* const kPhaseNames[] = {"before the write", "option states into the copy",
                                   "statistics into the copy", "after the replace"};

// Anything in the folder but the program, its database and its settings.
std::vector<std::string> Leftovers(const TempDir& dir) {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(dir.FsPath())) {
        const std::string name = entry.path().filename().string();
        if (name != "Tarnwick.exe" && name != "Reference.dat" && name != "Reference.dat.sig" && name != "Tarnwick.ini")
            stray.push_back(name);
    }
    return stray;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

struct Lane {
    TempDir folder;
    std::unique_ptr<Program> program;
    HWND main = nullptr;
    std::string Ini() const { return folder.Path("Tarnwick.ini"); }
};

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Starts every lane's program and waits for each main window; after a kill
// this start is the one that must clear away what the kill left.
void StartAll(std::vector<std::unique_ptr<Lane>>& lanes) {
    for (auto& lane : lanes) lane->program = std::make_unique<Program>(lane->folder);
    for (auto& lane : lanes) {
        ASSERT_TRUE(lane->program->started);
        lane->main = lane->program->MainWindow();
        ASSERT_TRUE(lane->main) << "the main window did not appear";
        EXPECT_EQ(Joined(Leftovers(lane->folder)), "") << "left beside the program after its start";
    }
}

TEST(ShutdownKill, TarnwickIniIsTheOldFileOrTheNewOne) {
    // Each round, lane 0 shuts down cleanly (the new file, and how long
    // the write takes) and the others are killed.
    constexpr int kLanes = 16;
    constexpr int kRounds = 3;
    const std::string old = OldIni();
    std::vector<std::unique_ptr<Lane>> lanes;
    for (int i = 0; i < kLanes; ++i) {
        lanes.push_back(std::make_unique<Lane>());
        ASSERT_TRUE(InstallProgram(lanes.back()->folder));
        WriteFile(lanes.back()->Ini(), old);
    }

    const unsigned seed = std::random_device()();
    std::mt19937 rng(seed);
    std::string fresh;
    long long window = 0;
    int landed[kPhaseCount] = {};
    int kills = 0;
    const Clock::time_point began = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        StartAll(lanes);
        if (HasFatalFailure()) return;

        Lane& clean = *lanes[0];
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(clean.program->Quit(clean.main), 0u);
        window = std::max(window, MillisecondsSince(start));
        const std::string written = ReadFile(clean.Ini());
        if (fresh.empty()) fresh = written;
        ASSERT_TRUE(written == fresh) << "two clean shutdowns wrote different files";
        ASSERT_NE(fresh.find("[Settings]"), std::string::npos);
        ASSERT_NE(fresh.find("TotalScans=16\r\n"), std::string::npos);
        WriteFile(clean.Ini(), old);

        // The kills one after another, each at a random moment of its own
        // slice of the shutdown, so that every round covers all of it; what
        // they left is looked at once all of them are gone.
        long long delays[kLanes] = {};
        for (int i = 1; i < kLanes; ++i) {
            const long long from = window * (i - 1) / (kLanes - 1), to = window * i / (kLanes - 1);
            delays[i] = std::uniform_int_distribution<long long>(from, to)(rng);
            Program& program = *lanes[static_cast<size_t>(i)]->program;
            PostMessageA(lanes[static_cast<size_t>(i)]->main, WM_CLOSE, 0, 0);
            Sleep(static_cast<DWORD>(delays[i]));
            program.Terminate();
        }
        for (int i = 1; i < kLanes; ++i) {
            Lane& lane = *lanes[static_cast<size_t>(i)];
            lane.program->Kill();
            ++kills;
            const long long delay = delays[i];
            const std::string ini = ReadFile(lane.Ini());
            const std::string staged = lane.folder.Path("Tarnwick.ini.tmp");
            const bool copyLeft = fs::exists(staged);
            const std::string where = "killed " + std::to_string(delay) + " ms after the close (seed " +
                                      std::to_string(seed) + ")";
            if (ini == fresh) {
                EXPECT_FALSE(copyLeft) << where << ": the copy outlived the replace";
                ++landed[kReplaced];
            } else {
                ASSERT_TRUE(ini == old) << where << ": Tarnwick.ini is neither file but " << ini.size()
                                        << " bytes";
                const bool statistics =
                    copyLeft && ReadFile(staged).find("TotalScans=16\r\n") != std::string::npos;
                ++landed[!copyLeft ? kBefore : statistics ? kStatistics : kSettings];
            }
            for (const std::string& name : Leftovers(lane.folder))
                EXPECT_EQ(name, "Tarnwick.ini.tmp") << where << ": a temporary file of another name";
            WriteFile(lane.Ini(), old);
        }
    }
    // What the last round left goes with the next start.
    StartAll(lanes);
    for (auto& lane : lanes) EXPECT_EQ(lane->program->Quit(lane->main), 0u);

    std::printf("%d kills in %lld s, the clean shutdown taking up to %lld ms (seed %u):\n", kills,
                MillisecondsSince(began) / 1000, window, seed);
    for (int p = 0; p < kPhaseCount; ++p) std::printf("  %-28s %d\n", kPhaseNames[p], landed[p]);
    // Without kills inside the write this test would show nothing.
    EXPECT_GT(landed[kSettings] + landed[kStatistics], 0);
    EXPECT_GT(landed[kReplaced], 0);
}

}  // namespace
}  // namespace twtest
