// The real Tarnwick.exe run with its update switches, without a window:
// what each says in its exit code, and, killed at random moments while it
// installs a new database and its signature (from a file, which takes the
// same way into place as a download), that the recovery the program runs
// at every start finds the old pair or the new pair, whole, with the pair
// before it kept as the way back.
#include "RealProgram.h"
#include "Console.h"
#include "SigningSupport.h"

#include "base/FileIo.h"
#include "refdb/Crypt.h"
#include "update/DatabaseInstall.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace twtest {
namespace {

struct Pair {
    std::string database, signature;
    bool operator==(const Pair& o) const { return database == o.database && signature == o.signature; }
};

// A database of some megabytes, so that its install takes long enough to
// be cut at many points, of the given version (0: none), signed by the
// development key.
Pair SignedDatabase(const std::string& marker, unsigned long long number, const char* released = "2026-12-01") {
    std::string plain = (number ? VersionSection(number, released) : std::string()) + "[Files]\r\n";
    for (int i = 0; plain.size() < 6u * 1024 * 1024; ++i)
        plain += marker + std::to_string(i) + ".exe=Pest " + marker + " number " + std::to_string(i) + "\r\n";
    const std::string database = Enciphered(plain, tw::DatabaseKey());
    return {database, SignatureOf(database)};
}

using Clock = std::chrono::steady_clock;

class UpdateKill : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(InstallProgram(program));
        older = SignedDatabase("Older", 2026110100, "2026-11-01");
        old = SignedDatabase("Old", 2026120100);
        fresh = SignedDatabase("Fresh", 2026121900, "2026-12-19");
        WriteFile(source.Path("fresh.dat"), fresh.database);
        WriteFile(source.Path("fresh.dat.sig"), fresh.signature);
    }
    Pair Read(const tw::TReferencePairPaths& paths) const {
        return {tw::IsFile(paths.database) ? ReadFile(paths.database) : "",
                tw::IsFile(paths.signature) ? ReadFile(paths.signature) : ""};
    }
    void Reset() {
        for (const auto& entry : fs::directory_iterator(program.FsPath()))
            if (entry.path().filename().string().rfind("Reference.dat", 0) == 0) fs::remove(entry.path());
        WriteFile(tw::CurrentPair(program.Dir()).database, old.database);
        WriteFile(tw::CurrentPair(program.Dir()).signature, old.signature);
        WriteFile(tw::PreviousPair(program.Dir()).database, older.database);
        WriteFile(tw::PreviousPair(program.Dir()).signature, older.signature);
    }
    std::string Arguments() const { return "/update \"" + source.Path("fresh.dat") + "\""; }

    TempDir source;
    Pair older, old, fresh;
};

TEST_F(UpdateKill, TheOldPairOrTheNewPairWhole) {
    Reset();
    long long whole = 0;
    {
        const Clock::time_point start = Clock::now();
        Program run(program, Arguments());
        ASSERT_EQ(run.ExitCode(), 0u) << "the update from a file did not install";
        whole = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(Read(tw::CurrentPair(program.Dir())), fresh);
        EXPECT_EQ(Read(tw::PreviousPair(program.Dir())), old);
    }

    const unsigned seed = std::random_device()();
    std::mt19937 rng(seed);
    constexpr int kKills = 16;
    std::printf("a whole update from a file takes %lld ms; kills at random in it (seed %u):\n", whole, seed);
    int sawOld = 0, sawFresh = 0, cutShort = 0;
    // The kills spread over twice the timed run: a run slowed by a busy
    // machine (the other test groups run beside this one) still ends before
    // the last kills, so both outcomes are seen.
    const long long span = whole * 2;
    for (int k = 0; k < kKills; ++k) {
        Reset();
        const long long delay =
            std::uniform_int_distribution<long long>(span * k / kKills, span * (k + 1) / kKills)(rng);
        {
            Program run(program, Arguments());
            Sleep(static_cast<DWORD>(delay));
            run.Kill();
        }
        const bool journal = tw::IsFile(tw::InstallJournalPath(program.Dir()));
        const bool staged = tw::IsFile(tw::StagedPair(program.Dir()).database) ||
                            tw::IsFile(tw::StagedPair(program.Dir()).signature);
        cutShort += journal || staged;
        tw::RecoverReferencePair(program.Dir());  // as the next start does
        const Pair current = Read(tw::CurrentPair(program.Dir()));
        const Pair previous = Read(tw::PreviousPair(program.Dir()));
        const std::string where = "killed " + std::to_string(delay) + " ms into it";
        if (current == fresh) {
            ++sawFresh;
            EXPECT_EQ(previous, old) << where << ": the replaced pair is kept";
        } else {
            ++sawOld;
            EXPECT_EQ(current, old) << where << ": neither the old pair nor the new one";
            EXPECT_EQ(previous, older) << where << ": the kept pair changed";
        }
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(program.FsPath()))
            files += entry.path().filename().string().rfind("Reference.dat", 0) == 0;
        EXPECT_EQ(files, 4u) << where << ": nothing but the two pairs";
        std::printf("  %-28s %s%s\n", where.c_str(), current == fresh ? "new pair" : "old pair",
                    journal ? " (journal found)" : staged ? " (staged files found)" : "");
        if (HasFailure()) break;
    }
    std::printf("  %d old, %d new, %d cut short in the middle\n", sawOld, sawFresh, cutShort);
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawFresh, 0);
}

TEST_F(UpdateKill, SwitchesTellHowItWentInTheirExitCode) {
    Reset();
    const auto place = [&](const char* name, const Pair& pair) {
        WriteFile(source.Path(name), pair.database);
        WriteFile(source.Path(std::string(name) + ".sig"), pair.signature);
        return "/update \"" + source.Path(name) + "\"";
    };
    const std::string forged = place("forged.dat", {fresh.database + "x", fresh.signature});
    const std::string olderFile = place("older.dat", older);
    const std::string inUse = place("in-use.dat", old);
    const Pair plain = SignedDatabase("Plain", 0);
    const std::string unversioned = place("plain.dat", plain);
    const std::string unreadable =
        place("unreadable.dat", [] {
            const std::string database =
                Enciphered("[Version]\r\nNumber=2026122000\r\n[Files]\r\na.exe=A\r\n", tw::DatabaseKey());
            return Pair{database, SignatureOf(database)};
        }());
    const std::string dec1 = tw::ReleaseDateText({2026, 12, 1}), nov1 = tw::ReleaseDateText({2026, 11, 1});
    const std::string notUpdated = "Tarnwick: the reference data file has NOT been updated. ";
    struct Case {
        const char* name;
        std::string arguments;
        DWORD exitCode;
        const Pair* current;  // the pair in force after it
        std::string says;     // the console line starts so
    } cases[] = {
        {"an unknown switch", "/scan-everything", 2, &old, "Tarnwick: unknown switch"},
        {"two files", "/update a.dat b.dat", 2, &old, "Tarnwick: /update takes at most one file"},
        {"a file that is not there", "/update \"" + source.Path("missing.dat") + "\"", 1, &old,
         notUpdated + "The database or its signature file (.sig) could not be read."},
        {"a forged file", forged, 1, &old, notUpdated + "The new database is not signed by a known key"},
        {"an older genuine file", olderFile, 1, &old,
         notUpdated + "The new database (version 2026110100, released " + nov1 +
             ") is older than the one in use (version 2026120100, released " + dec1 + "), and it was not installed."},
        {"the file in use", inUse, 3, &old,
         "Tarnwick: The database offered is already the one in use (version 2026120100, released " + dec1 +
             "). Nothing was changed."},
        {"an unversioned file", unversioned, 1, &old, notUpdated + "The new database carries no version"},
        {"a version that cannot be read", unreadable, 1, &old,
         notUpdated + "The new database's version cannot be read ([Version] has no Released=)"},
        {"a newer genuine file", Arguments(), 0, &fresh,
         "The reference data file has been updated successfully. In use now: version 2026121900"},
        {"the way back", "/previous", 0, &old,
         "The reference data file kept from before is in force again. In use now: version 2026120100"},
        {"and back again", "/PREVIOUS", 0, &fresh, "The reference data file kept from before is in force again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSaid run = RunSaying("\"" + program.Path("Tarnwick.exe") + "\" " + c.arguments, program.Dir(),
                                    source.Path("said.txt"), 120000);
        EXPECT_EQ(run.code, c.exitCode);
        EXPECT_EQ(run.said.rfind(c.says, 0), 0u) << run.said;
        EXPECT_EQ(Read(tw::CurrentPair(program.Dir())), *c.current);
    }
}

// Scans from the command line started while updates from a file go in
// beside them, at moments spread over each update: a scan reads one whole
// pair, the old or the new, never the moment between them, and the update
// is never kept from moving the pair by a scan reading it.
TEST_F(UpdateKill, ScansBesideAnUpdateReadAWholePair) {
    const Pair a = SignedDatabase("Alpha", 2026121901), b = SignedDatabase("Beta", 2026121900);
    WriteFile(source.Path("a.dat"), a.database);
    WriteFile(source.Path("a.dat.sig"), a.signature);
    WriteFile(tw::CurrentPair(program.Dir()).database, b.database);
    WriteFile(tw::CurrentPair(program.Dir()).signature, b.signature);
    long long whole = 0;
    {
        const Clock::time_point start = Clock::now();
        Program run(program, "/update \"" + source.Path("a.dat") + "\"");
        ASSERT_EQ(run.ExitCode(), 0u);
        whole = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    constexpr int kRounds = 10;
    const unsigned seed = std::random_device()();
    std::mt19937 rng(seed);
    int failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Back and forth between the two: the way back takes the same way
        // into place as every update, and an update only goes forward.
        Program update(program, "/previous");
        Sleep(std::uniform_int_distribution<DWORD>(0, static_cast<DWORD>(whole))(rng));
        Program scans[] = {Program(program, "/scan"), Program(program, "/scan")};
        const DWORD updated = update.ExitCode();
        failed += updated != 0;
        EXPECT_EQ(updated, 0u) << "round " << round << ": a scan kept the update from moving the pair";
        for (Program& scan : scans) {
            const DWORD code = scan.ExitCode();
            failed += code > 1;
            EXPECT_LE(code, 1u) << "round " << round << ": a scan could not use the database";
        }
    }
    std::printf("an update takes %lld ms; %d of %d runs beside each other failed (seed %u)\n",
                whole, failed, 3 * kRounds, seed);
}

}  // namespace
}  // namespace twtest
