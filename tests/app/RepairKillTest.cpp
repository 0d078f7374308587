// The real Tarnwick.exe killed at random moments of a repair that puts a
// few hundred files and some class keys into quarantine; after each kill
// the program is started again (here, in this process) and every file must
// be in its place or held in the quarantine with its record, and restorable
// from there; every key whole in the registry or its whole copy held.
#include "RealProgram.h"

#include "base/Locale.h"
#include "refdb/Crypt.h"
#include "refdb/Lookup.h"
#include "quarantine/RegistryFile.h"
#include "quarantine/RegistrySave.h"
#include "win/RegKey.h"
#include "scan/ScanDriver.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace twtest {
namespace {

constexpr int kFiles = 300;
constexpr int kKeys = 40;

// A class key of the user's, which the deep registry scan walks.
std::string KeyName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "{D1E7A000-0000-4000-8000-%012d}", i);
    return name;
}
std::string KeyPath(int i) { return "Software\\Classes\\CLSID\\" + KeyName(i); }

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
    std::string keys = "[Registry]\r\n";
    for (int i = 0; i < kKeys; ++i) keys += KeyName(i) + "=Planted class " + std::to_string(i) + "\r\n";
    return Enciphered(files + "\r\n" + sums + "\r\n" + keys, tw::DatabaseKey());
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
        PlantKeys();
    }
    void TearDown() override {
        UiTest::TearDown();
        std::error_code ec;
        fs::remove_all(planted, ec);
        for (int i = 0; i < kKeys; ++i) SHDeleteKeyA(HKEY_CURRENT_USER, KeyPath(i).c_str());
    }
    // Each key with values of three types and a subkey, as registrations are.
    void PlantKeys() {
        trees.assign(kKeys, {});
        for (int i = 0; i < kKeys; ++i) {
            SHDeleteKeyA(HKEY_CURRENT_USER, KeyPath(i).c_str());
            tw::RegKey key, sub;
            ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, KeyPath(i).c_str()));
            const std::string text = "Planted class " + std::to_string(i);
            const DWORD number = static_cast<DWORD>(i);
            RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
            RegSetValueExA(key.get(), "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
            ASSERT_TRUE(sub.Create(HKEY_CURRENT_USER, (KeyPath(i) + "\\InprocServer32").c_str()));
            RegSetValueExA(sub.get(), "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
            key.close();
            sub.close();
            ASSERT_TRUE(tw::ReadKeyTree(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", KeyPath(i), trees[i]));
        }
    }
    // Whole in the registry, or its whole copy held. Returns whether held.
    bool ExpectKeyKept(int i, const std::string& where) {
        std::vector<tw::TRegKeyNode> now, copy;
        const bool inRegistry = tw::ReadKeyTree(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", KeyPath(i), now) &&
                                now == trees[i];
        std::string error;
        const std::string held = program.Path("Quarantine\\" + KeyName(i) + ".reg");
        const bool heldWhole = tw::IsFile(held) && tw::ParseRegistryFile(ReadFile(held), copy, error) && copy == trees[i] &&
                               ReadFile(program.Path("Quarantine.ini")).find(KeyName(i) + ".reg=") != std::string::npos;
        EXPECT_TRUE(inRegistry || heldWhole) << where << ": " << KeyName(i) << " lost";
        return heldWhole && !inRegistry;
    }
    std::string InPlace(int i) const { return planted + "\\" + PestName(i); }
    std::string Held(int i) const { return program.Path("Quarantine\\" + PestName(i)); }

    // Starts the program, scans and shows the report; returns the main
    // window with the Repair button ready to be pressed, or nothing.
    HWND ScanToReport(Program& run) {
        HWND main = run.MainWindow();
        if (!main) return nullptr;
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
        int inPlace = 0, held = 0, keysHeld = 0;
        for (int i = 0; i < kKeys; ++i) keysHeld += ExpectKeyKept(i, where);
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
        // Listed is what is held and nothing else: records a kill left
        // before their files moved or their keys' copies were whole, the
        // originals still in place, went at this start, with the copies
        // the kill cut short.
        int inFolder = 0;
        if (fs::exists(program.FsPath() / "Quarantine"))
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(program.FsPath() / "Quarantine")) ++inFolder;
        EXPECT_EQ(list.Count(), inFolder) << where << ": records of nothing, or copies cut short";
        for (int r = list.Count() - 1; r >= 0; --r) {
            list.Select(r);
            form->Quarantine().btnRestoreClick();
        }
        for (int i = 0; i < kFiles; ++i) EXPECT_TRUE(tw::IsFile(InPlace(i))) << where << ": " << PestName(i) << " not restored";
        // A key a kill cut short in its deletion is not restored over; its
        // whole copy was checked above. Every key is planted afresh.
        for (int i = 0; i < kKeys; ++i) {
            std::vector<tw::TRegKeyNode> now;
            if (tw::ReadKeyTree(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", KeyPath(i), now) && now != trees[i]) {
                EXPECT_TRUE(tw::IsFile(program.Path("Quarantine\\" + KeyName(i) + ".reg"))) << where;
            }
        }
        // What is left are records of keys a kill cut short in their
        // deletion, which are not restored over.
        dialogs.answers = {IDYES};
        form->Quarantine().btnEmptyClick();
        form.reset();
        EXPECT_FALSE(fs::exists(program.FsPath() / "Quarantine.ini")) << where;
        PlantKeys();
        std::printf("  %-34s %3d in place, %3d held; %2d keys held\n", where.c_str(), inPlace, held, keysHeld);
        return held;
    }

    std::string planted;
    std::vector<std::vector<tw::TRegKeyNode>> trees;  // each key as planted
};

TEST_F(RepairKill, EveryFileInItsPlaceOrHeldAndRestorable) {
    // Once to the end: how long a whole repair takes.
    long long whole = 0, movesFrom = -1, movesTo = -1, keysFrom = -1, keysTo = -1;
    {
        Program run(program);
        HWND main = ScanToReport(run);
        ASSERT_TRUE(main) << "the scan did not end on Report";
        const Clock::time_point start = Clock::now();
        const auto since = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        };
        PostMessageA(FindControl(main, "Repair"), BM_CLICK, 0, 0);
        // When the files move (the first one gone from its place, the last)
        // and when the keys go.
        const auto keyGone = [](int i) { return !tw::RegKey().Open(HKEY_CURRENT_USER, KeyPath(i).c_str()); };
        while (!FindControl(main, "Stop") && Clock::now() - start < std::chrono::seconds(60)) {
            const bool first = !tw::IsFile(InPlace(0)), last = !tw::IsFile(InPlace(kFiles - 1));
            if (first && movesFrom < 0) movesFrom = since();
            if (last && movesTo < 0) movesTo = since();
            if (movesTo >= 0 && keysFrom < 0 && tw::IsFile(program.Path("Quarantine\\" + KeyName(0) + ".reg")))
                keysFrom = since();
            if (keysTo < 0 && keyGone(kKeys - 1)) keysTo = since();
            Sleep(2);
        }
        whole = since();
        if (movesFrom < 0) movesFrom = 0;
        if (movesTo < movesFrom) movesTo = whole;
        if (keysFrom < 0) keysFrom = movesTo;
        if (keysTo < keysFrom) keysTo = whole;
        ASSERT_EQ(run.Quit(main), 0u);
        for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(tw::IsFile(Held(i))) << PestName(i) << " not held";
        for (int i = 0; i < kKeys; ++i) ASSERT_TRUE(ExpectKeyKept(i, "a whole repair")) << KeyName(i) << " not held";
        ExpectNothingLost("a whole repair");
    }

    const unsigned seed = std::random_device()();
    std::mt19937 rng(seed);
    constexpr int kKills = 6;
    std::printf("a whole repair of %d files and %d keys takes %lld ms, the files moving from %lld to %lld ms, the "
                "keys from %lld to %lld ms; kills at random in it (seed %u):\n",
                kFiles, kKeys, whole, movesFrom, movesTo, keysFrom, keysTo, seed);
    int halfway = 0;
    for (int k = 0; k < kKills; ++k) {
        // A third of the kills spread over the whole repair in slices of
        // their own; a third a moment after the first file has left its
        // place, a third a moment after the first key's copy appeared or
        // the first key went: the
        // moves take a tenth of a second, which a kill at a random time
        // of a run that is each time a little faster or slower rarely hits.
        Program run(program);
        HWND main = ScanToReport(run);
        ASSERT_TRUE(main) << "the scan did not end on Report";
        PostMessageA(FindControl(main, "Repair"), BM_CLICK, 0, 0);
        const Clock::time_point start = Clock::now();
        const auto after = [&](auto&& happened, long long spread) {
            while (!happened() && Clock::now() - start < std::chrono::seconds(30)) Sleep(1);
            Sleep(static_cast<DWORD>(std::uniform_int_distribution<long long>(0, spread)(rng)));
        };
        if (k % 3 == 0) {
            Sleep(static_cast<DWORD>(
                std::uniform_int_distribution<long long>(whole * k / kKills, whole * (k + 1) / kKills)(rng)));
        } else if (k % 3 == 1) {
            after([&] { return !tw::IsFile(InPlace(0)); }, (movesTo - movesFrom) / 2);
        } else if (k % 2 == 0) {
            // While the copies are written.
            after([&] { return tw::IsFile(program.Path("Quarantine\\" + KeyName(0) + ".reg")); },
                  (keysTo - keysFrom) / 8);
        } else {
            // While the keys are deleted.
            after([&] { return !tw::RegKey().Open(HKEY_CURRENT_USER, KeyPath(0).c_str()); }, (keysTo - keysFrom) / 8);
        }
        run.Kill();
        const long long delay =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        const int held = ExpectNothingLost("killed " + std::to_string(delay) + " ms into it");
        halfway += held > 0 && held < kFiles;
        if (HasFailure()) break;
    }
    // Without kills in the middle of the moves this test would show nothing.
    EXPECT_GT(halfway, 0);
}

}  // namespace
}  // namespace twtest
