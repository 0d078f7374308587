// The real Tarnwick.exe killed at random moments of a repair that puts a
// few hundred files into quarantine; after each kill the program is started
// again (here, in this process) and every file must be in its place or held
// in the quarantine with its record, and restorable from there.
#include "RealProgram.h"

#include "base/Locale.h"
#include "refdb/Crypt.h"
#include "refdb/Lookup.h"
#include "scan/ScanDriver.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace twtest {
namespace {

constexpr int kFiles = 300;

std::string PestName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "pest%03d.exe", i);
    return name;
}

// A database that knows every planted name, each with the test pest's digest.
std::string Database(const std::string& digest) {
    std::string files = "[Files]\r\n", sums = "[Checksums]\r\n";
    for (int i = 0; i < kFiles; ++i) {
        files += PestName(i) + "=Planted pest " + std::to_string(i) + "\r\n";
        sums += PestName(i) + "=" + digest + "\r\n";
    }
    return Enciphered(files + "\r\n" + sums, tw::DatabaseKey());
}

using Clock = std::chrono::steady_clock;

class RepairKill : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(InstallProgram(program));
        WriteFile(program.Path("Reference.dat"), Database(tw::FileMd5(BuildBin() + "TestPest.exe")));
        // Planted under the Windows directory, which a smart scan walks.
        planted = tw::GetWindowsDir() + "\\tarnwick-repair-" + std::to_string(GetCurrentProcessId());
        fs::create_directories(planted);
        for (int i = 0; i < kFiles; ++i)
            ASSERT_TRUE(CopyFileA((BuildBin() + "TestPest.exe").c_str(), InPlace(i).c_str(), FALSE));
    }
    void TearDown() override {
        UiTest::TearDown();
        std::error_code ec;
        fs::remove_all(planted, ec);
    }
    std::string InPlace(int i) const { return planted + "\\" + PestName(i); }
    std::string Held(int i) const { return program.Path("Quarantine\\" + PestName(i)); }

    // Starts the program, scans and shows the report; returns the main
    // window with the Repair button ready to be pressed, or nothing.
    HWND ScanToReport(Program& run) {
        HWND main = run.MainWindow();
        if (!main) return nullptr;
        // No registry phase: the files are what this is about.
        SendMessageA(FindControl(main, "Scan registry"), BM_CLICK, 0, 0);
        PostMessageA(FindControl(main, "Next"), BM_CLICK, 0, 0);
        for (int i = 0; i < 1200; ++i) {
            if (HWND report = FindControl(main, "Report")) {
                SendMessageA(report, BM_CLICK, 0, 0);
                return main;
            }
            Sleep(50);
        }
        return nullptr;
    }

    // The program started again: what it lists from the index. Every file
    // is in its place, or held with its record and restored from there; in
    // the end all are in their places and the quarantine is empty.
    // Returns how many files were held.
    int ExpectNothingLost(const std::string& where) {
        int inPlace = 0, held = 0;
        for (int i = 0; i < kFiles; ++i) {
            const bool here = tw::IsFile(InPlace(i)), there = tw::IsFile(Held(i));
            EXPECT_NE(here, there) << where << ": " << PestName(i) << (here ? " in both places" : " lost");
            inPlace += here;
            held += there;
        }
        tw::MainFormOptions o = Options();
        form = std::make_unique<tw::TMainForm>(o);
        form->Create();
        form->Show();
        tw::TListView& list = *form->QuarantinePage->Quarantine;
        EXPECT_GE(list.Count(), held) << where << ": every held file is listed";
        for (int r = list.Count() - 1; r >= 0; --r) {
            list.Select(r);
            form->Quarantine().btnRestoreClick();
        }
        for (int i = 0; i < kFiles; ++i) EXPECT_TRUE(tw::IsFile(InPlace(i))) << where << ": " << PestName(i) << " not restored";
        // What is left are records of files that never moved.
        dialogs.answers = {IDYES};
        form->Quarantine().btnEmptyClick();
        form.reset();
        EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine.ini")) << where;
        std::printf("  %-34s %3d in place, %3d held\n", where.c_str(), inPlace, held);
        return held;
    }

    std::string planted;
};

TEST_F(RepairKill, EveryFileInItsPlaceOrHeldAndRestorable) {
    // Once to the end: how long a whole repair takes.
    long long whole = 0;
    {
        Program run(program);
        HWND main = ScanToReport(run);
        ASSERT_TRUE(main) << "the scan did not end on Report";
        const Clock::time_point start = Clock::now();
        PostMessageA(FindControl(main, "Repair"), BM_CLICK, 0, 0);
        while (!FindControl(main, "Stop") && Clock::now() - start < std::chrono::seconds(60)) Sleep(5);
        whole = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        ASSERT_EQ(run.Quit(main), 0u);
        for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(tw::IsFile(Held(i))) << PestName(i) << " not held";
        ExpectNothingLost("a whole repair");
    }

    const unsigned seed = std::random_device()();
    std::mt19937 rng(seed);
    constexpr int kKills = 6;
    std::printf("a whole repair of %d files takes %lld ms; kills at random in it (seed %u):\n", kFiles, whole, seed);
    int halfway = 0;
    for (int k = 0; k < kKills; ++k) {
        // Each kill in a slice of its own, so that together they cover it.
        const long long delay =
            std::uniform_int_distribution<long long>(whole * k / kKills, whole * (k + 1) / kKills)(rng);
        Program run(program);
        HWND main = ScanToReport(run);
        ASSERT_TRUE(main) << "the scan did not end on Report";
        PostMessageA(FindControl(main, "Repair"), BM_CLICK, 0, 0);
        Sleep(static_cast<DWORD>(delay));
        run.Kill();
        const int held = ExpectNothingLost("killed " + std::to_string(delay) + " ms into it");
        halfway += held > 0 && held < kFiles;
        if (HasFailure()) break;
    }
    // Without kills in the middle of the moves this test would show nothing.
    EXPECT_GT(halfway, 0);
}

}  // namespace
}  // namespace twtest
