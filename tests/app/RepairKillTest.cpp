// The real Tarnwick.exe killed at random moments of a repair that puts a
// few hundred files and some class keys into quarantine; after each kill
// the program is started again (here, in this process) and every file must
// be in its place or held in the quarantine with its record, and restorable
// from there; every key whole in the registry or its whole copy held.
#include "RealProgram.h"

#include "base/Locale.h"
#include "engine/Exclusions.h"
#include "refdb/Crypt.h"
#include "refdb/Lookup.h"
#include "quarantine/RegistryFile.h"
#include "quarantine/RegistrySave.h"
#include "win/RegKey.h"
#include "scan/ScanDriver.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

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
        // The history a kill cut into is the old file or the new one: each
        // of its lines whole.
        const std::string history = tw::IsFile(program.Path(tw::kHistoryFileName))
                                        ? ReadFile(program.Path(tw::kHistoryFileName))
                                        : std::string();
        size_t lines = 0;
        for (size_t at = history.find("\r\n"); at != std::string::npos; at = history.find("\r\n", at + 2)) ++lines;
        EXPECT_EQ(tw::ParseHistory(history).size(), lines) << where << ": the history whole";
        EXPECT_TRUE(history.empty() || history.back() == '\n') << where << ": the history ends with its last line";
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

    // A moment in the k-th of kills equal slices of a run of whole ms.
    static DWORD InSlice(long long whole, int k, int kills, std::mt19937& rng) {
        return static_cast<DWORD>(
            std::uniform_int_distribution<long long>(whole * k / kills, whole * (k + 1) / kills)(rng));
    }
    // The user's work beside the real program, which is killed ms into it;
    // the user is then stopped and waited for.
    static void KillWhile(Program& run, DWORD ms, const std::function<void(const std::atomic<bool>&)>& user) {
        std::atomic<bool> stop{false};
        std::thread beside([&] { user(stop); });
        Sleep(ms);
        run.Kill();
        stop = true;
        beside.join();
    }

    // A whole repair by the real program: everything planted is held.
    void RepairAll() {
        Program run(program);
        HWND main = ScanToReport(run);
        ASSERT_TRUE(main) << "the scan did not end on Report";
        // Posted: the click ends in the summary's box, which waits for OK.
        PostMessageA(FindControl(main, "Repair"), BM_CLICK, 0, 0);
        for (int i = 0; i < 1200 && !FindControl(main, "Stop"); ++i) Sleep(50);
        CloseRepairSummary(run);
        ASSERT_EQ(run.Quit(main), 0u);
        for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(tw::IsFile(Held(i))) << PestName(i) << " not held";
    }
    // A repair ends in its summary, closed as a user closes it.
    static void CloseRepairSummary(const Program& run) {
        HWND box = WaitForWindow("#32770", "Repair", run.id, 20);
        ASSERT_TRUE(box) << "no summary after the repair";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    // Restores the held objects one after another through the real
    // program's Quarantine page, as a user selecting the first row and
    // pressing Restore, until stop is set or nothing is left; how many.
    static int RestoreRows(HWND main, void* selecting, const std::atomic<bool>& stop) {
        HWND restore = FindControl(main, "Restore");
        HWND list = ListBeside(restore);
        if (!restore || !list) return -1;
        int restored = 0;
        while (!stop && RowCount(list) > 0) {
            if (!SelectRow(list, selecting, 0)) break;
            EnableWindow(restore, TRUE);
            const int before = RowCount(list);
            SendMessageA(restore, BM_CLICK, 0, 0);
            if (RowCount(list) >= before) break;  // refused: a box or a gone process
            ++restored;
        }
        return restored;
    }

    // The button on the first row of a list of the real program ("Always
    // ignore" on the report, Delete on the quarantine), as a user answering
    // its question (a box of that caption) Yes, up to rows times or until
    // stop; how many rows went.
    static int ConfirmRows(const Program& run, HWND main, void* selecting, const char* button, const char* question,
                           int rows, const std::atomic<bool>& stop) {
        HWND act = FindControl(main, button);
        HWND list = ListBeside(act);
        if (!act || !list) return -1;
        int done = 0;
        while (!stop && done < rows && RowCount(list) > 0) {
            const int before = RowCount(list);
            if (!SelectRow(list, selecting, 0)) break;
            PostMessageA(act, BM_CLICK, 0, 0);
            HWND box = WaitForWindow("#32770", question, run.id, 10);
            if (!box) break;
            PostMessageA(box, WM_COMMAND, IDYES, 0);
            for (int i = 0; i < 500 && !stop && RowCount(list) >= before; ++i) Sleep(5);
            if (RowCount(list) >= before) break;
            ++done;
        }
        return done;
    }
    // The program started again after deletions a kill may have cut: every
    // object in the folder is listed, and beside them at most the record
    // of the one whose file went just before the kill (listed, with no
    // size, until it is deleted in its turn); the index is whole, and no
    // staging file of it stays. How many rows.
    int ExpectListedAsHeld(const std::string& where) {
        int inFolder = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(program.FsPath() / "Quarantine")) ++inFolder;
        form = std::make_unique<tw::TMainForm>(Options());
        form->Create();
        const int rows = form->QuarantinePage->Quarantine->Count();
        EXPECT_GE(rows, inFolder) << where << ": a held object is not listed";
        EXPECT_LE(rows, inFolder + 1) << where << ": records of objects that are gone";
        EXPECT_FALSE(tw::IsFile(tw::StagingPathOf(program.Path("Quarantine.ini")))) << where;
        form.reset();
        std::printf("  %-34s %3d listed, %3d held\n", where.c_str(), rows, inFolder);
        return rows;
    }
    // The exclusions file as a start reads it: whole, every line one the
    // program wrote; how many it holds.
    size_t ExpectWholeExclusions(const std::string& where) const {
        if (!tw::IsFile(program.Path(tw::kExclusionsFileName))) return 0;  // killed before the first
        const std::string text = ReadFile(program.Path(tw::kExclusionsFileName));
        tw::TExclusions read;
        read.Parse(text);
        EXPECT_EQ(read.Render(), text) << where << ": not a whole file the program wrote";
        return read.Items().size();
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
        CloseRepairSummary(run);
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
            Sleep(InSlice(whole, k, kKills, rng));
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

// The real program killed at random moments while it restores, one object
// after another, all that a repair held: every file in its place or held
// with its record, every key whole in the registry or its whole copy held,
// and the next start lists exactly what is held and puts all of it back.
TEST_F(RepairKill, RestoresKilledAnywhereLoseNothing) {
    RepairAll();
    long long whole = 0;
    {
        Program run(program);
        HWND main = run.MainWindow();
        ASSERT_TRUE(main);
        const Clock::time_point start = Clock::now();
        const std::atomic<bool> never{false};
        EXPECT_EQ(RestoreRows(main, SelectingItemIn(run.id), never), kFiles + kKeys);
        whole = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        ASSERT_EQ(run.Quit(main), 0u);
        ExpectNothingLost("a whole restore");
    }
    const unsigned seed = std::random_device()();
    std::mt19937 rng(seed);
    std::printf("restoring %d files and %d keys one by one takes %lld ms; kills at random in it (seed %u):\n", kFiles,
                kKeys, whole, seed);
    constexpr int kKills = 3;
    for (int k = 0; k < kKills && !HasFailure(); ++k) {
        RepairAll();
        Program run(program);
        HWND main = run.MainWindow();
        ASSERT_TRUE(main);
        // Each kill in a slice of its own of the whole restore.
        const DWORD at = InSlice(whole, k, kKills, rng);
        void* selecting = SelectingItemIn(run.id);
        KillWhile(run, at, [&](const std::atomic<bool>& stop) { RestoreRows(main, selecting, stop); });
        ExpectNothingLost("killed " + std::to_string(at) + " ms into it");
    }
}

// The real program killed at random moments while the user has it ignore
// one finding after another: each "Always ignore" writes the list of
// exclusions whole, and a kill leaves the old list or the new one.
TEST_F(RepairKill, ExclusionsKilledAnywhereAreTheOldListOrTheNew) {
    constexpr int kIgnores = 20;
    long long whole = 0;
    {
        Program run(program);
        HWND main = ScanToReport(run);
        ASSERT_TRUE(main);
        const Clock::time_point start = Clock::now();
        const std::atomic<bool> never{false};
        ASSERT_EQ(ConfirmRows(run, main, SelectingItemIn(run.id), "Always ignore", "Always ignore", kIgnores, never),
                  kIgnores);
        whole = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        run.Kill();
        EXPECT_EQ(ExpectWholeExclusions("all ignored"), static_cast<size_t>(kIgnores));
    }
    const unsigned seed = std::random_device()();
    std::mt19937 rng(seed);
    std::printf("ignoring %d findings one by one takes %lld ms; kills at random in it (seed %u):\n", kIgnores, whole,
                seed);
    constexpr int kKills = 4;
    for (int k = 0; k < kKills && !HasFailure(); ++k) {
        DeleteFileA(program.Path(tw::kExclusionsFileName).c_str());
        Program run(program);
        HWND main = ScanToReport(run);
        ASSERT_TRUE(main);
        const DWORD at = InSlice(whole, k, kKills, rng);
        void* selecting = SelectingItemIn(run.id);
        KillWhile(run, at, [&](const std::atomic<bool>& stop) {
            ConfirmRows(run, main, selecting, "Always ignore", "Always ignore", kIgnores, stop);
        });
        const std::string where = "killed " + std::to_string(at) + " ms into it";
        const size_t kept = ExpectWholeExclusions(where);
        // The next start clears what the kill left beside it, and keeps the list.
        form = std::make_unique<tw::TMainForm>(Options());
        form->Create();
        EXPECT_FALSE(tw::IsFile(tw::StagingPathOf(program.Path(tw::kExclusionsFileName)))) << where;
        EXPECT_EQ(ExpectWholeExclusions(where), kept) << where;
        form.reset();
        std::printf("  %-34s %2zu of %d kept\n", where.c_str(), kept, kIgnores);
    }
}

// The real program killed at random moments while the user deletes held
// objects one after another, each after its question: each Delete writes
// the index whole, and a kill leaves the old index or the new one, which
// the next start lists.
TEST_F(RepairKill, DeletesKilledAnywhereLeaveTheOldIndexOrTheNew) {
    constexpr int kDeletes = 30;
    RepairAll();
    long long whole = 0;
    int rows = 0;
    {
        Program run(program);
        HWND main = run.MainWindow();
        ASSERT_TRUE(main);
        const Clock::time_point start = Clock::now();
        const std::atomic<bool> never{false};
        ASSERT_EQ(ConfirmRows(run, main, SelectingItemIn(run.id), "Delete", "Warning", kDeletes, never), kDeletes);
        whole = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        ASSERT_EQ(run.Quit(main), 0u);
        rows = ExpectListedAsHeld("all deleted");
        EXPECT_EQ(rows, kFiles + kKeys - kDeletes);
    }
    const unsigned seed = std::random_device()();
    std::mt19937 rng(seed);
    std::printf("deleting %d held objects one by one takes %lld ms; kills at random in it (seed %u):\n", kDeletes,
                whole, seed);
    constexpr int kKills = 4;
    for (int k = 0; k < kKills && !HasFailure(); ++k) {
        Program run(program);
        HWND main = run.MainWindow();
        ASSERT_TRUE(main);
        const DWORD at = InSlice(whole, k, kKills, rng);
        void* selecting = SelectingItemIn(run.id);
        KillWhile(run, at, [&](const std::atomic<bool>& stop) {
            ConfirmRows(run, main, selecting, "Delete", "Warning", kDeletes, stop);
        });
        const int left = ExpectListedAsHeld("killed " + std::to_string(at) + " ms into it");
        EXPECT_LE(left, rows) << "nothing came back";
        rows = left;
    }
}

}  // namespace
}  // namespace twtest
