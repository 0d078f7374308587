// Reference.dat and Reference.dat.sig change as a pair, only to a signed
// pair, keep the pair they replace, and survive an install cut short at
// any of its steps.
#include "update/DatabaseInstall.h"

#include "SigningSupport.h"
#include "base/FileIo.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const tw::TCipherKey kKey{1234, 5678, 9012};

struct Pair {
    std::string database, signature;
    bool operator==(const Pair& o) const { return database == o.database && signature == o.signature; }
};

// A loadable database, signed by the given key.
Pair Signed(const std::string& marker, const char* keyName = twtest::kDevelopmentKey) {
    const std::string database = twtest::Enciphered("[Files]\r\n" + marker + ".exe=" + marker + "\r\n", kKey);
    return {database, twtest::SignatureOf(database, keyName)};
}

class DatabaseInstall : public ::testing::Test {
protected:
    std::string Dir() const { return dir.Dir(); }
    Pair Read(const tw::TReferencePairPaths& paths) const {
        return {tw::IsFile(paths.database) ? twtest::ReadFile(paths.database) : "(none)",
                tw::IsFile(paths.signature) ? twtest::ReadFile(paths.signature) : "(none)"};
    }
    void Write(const tw::TReferencePairPaths& paths, const Pair& pair) const {
        twtest::WriteFile(paths.database, pair.database);
        twtest::WriteFile(paths.signature, pair.signature);
    }
    Pair Current() const { return Read(tw::CurrentPair(Dir())); }
    Pair Previous() const { return Read(tw::PreviousPair(Dir())); }
    twtest::TempDir dir;
};

TEST_F(DatabaseInstall, AnInstallKeepsThePairItReplacesAndTheWayBackSwapsThem) {
    const Pair first = Signed("First"), second = Signed("Second");
    ASSERT_TRUE(tw::InstallReferencePair(Dir(), first.database, first.signature));
    EXPECT_EQ(Current(), first);
    EXPECT_FALSE(tw::HasPreviousReference(Dir()));
    EXPECT_EQ(twtest::Entries(dir), 2u);

    ASSERT_TRUE(tw::InstallReferencePair(Dir(), second.database, second.signature));
    EXPECT_EQ(Current(), second);
    EXPECT_EQ(Previous(), first);
    EXPECT_EQ(twtest::Entries(dir), 4u) << "nothing but the two pairs";

    EXPECT_EQ(tw::RestorePreviousReference(Dir(), kKey), tw::TUpdateOutcome::Installed);
    EXPECT_EQ(Current(), first);
    EXPECT_EQ(Previous(), second) << "a second way back returns to the newer pair";
}

TEST_F(DatabaseInstall, AFileIsInstalledOnlyWithASignatureThatVerifies) {
    const Pair old = Signed("Old"), good = Signed("Good"), stranger = Signed("Stranger", twtest::kUnknownKey);
    const std::string empty = twtest::Enciphered("[Files]\r\n", kKey);
    const Pair unloadable{empty, twtest::SignatureOf(empty)};
    struct Case {
        const char* name;
        std::string database;
        std::string signature;  // "(none)": no .sig beside the file
        tw::TUpdateOutcome outcome;
    } cases[] = {
        {"genuine", good.database, good.signature, tw::TUpdateOutcome::Installed},
        {"no signature file", good.database, "(none)", tw::TUpdateOutcome::NoSource},
        {"signed by a key the program does not know", stranger.database, stranger.signature,
         tw::TUpdateOutcome::NotSigned},
        {"another database's signature", stranger.database, good.signature, tw::TUpdateOutcome::NotSigned},
        {"garbage signature", good.database, "garbage", tw::TUpdateOutcome::NotSigned},
        {"signed but loads nothing", unloadable.database, unloadable.signature, tw::TUpdateOutcome::NotUsable},
    };
    for (const Case& c : cases) {
        twtest::TempDir program, source;
        Write(tw::CurrentPair(program.Dir()), old);
        twtest::WriteFile(source.Path("picked.dat"), c.database);
        if (c.signature != "(none)") twtest::WriteFile(source.Path("picked.dat.sig"), c.signature);
        EXPECT_EQ(tw::InstallReferenceFile(program.Dir(), source.Path("picked.dat"), kKey), c.outcome) << c.name;
        const Pair now = Read(tw::CurrentPair(program.Dir()));
        if (c.outcome == tw::TUpdateOutcome::Installed) {
            EXPECT_EQ(now, good) << c.name;
            EXPECT_EQ(Read(tw::PreviousPair(program.Dir())), old) << c.name;
        } else {
            EXPECT_EQ(now, old) << c.name << ": a refusal leaves the pair byte for byte";
            EXPECT_EQ(twtest::Entries(program), 2u) << c.name << ": and nothing beside it";
        }
    }
}

TEST_F(DatabaseInstall, TheWayBackChecksTheKeptPairAgain) {
    const Pair current = Signed("Current"), kept = Signed("Kept");
    Write(tw::CurrentPair(Dir()), current);
    EXPECT_EQ(tw::RestorePreviousReference(Dir(), kKey), tw::TUpdateOutcome::NoSource);
    Write(tw::PreviousPair(Dir()), {kept.database + "x", kept.signature});
    EXPECT_EQ(tw::RestorePreviousReference(Dir(), kKey), tw::TUpdateOutcome::NotSigned);
    EXPECT_EQ(Current(), current);
}

// Every state an install passes through, as a kill would leave it: the
// recovery that runs before the database is read gives the old pair or the
// new pair, whole, and keeps the old pair as the way back once the new
// one is in force.
TEST_F(DatabaseInstall, AnInstallCutShortAtAnyStepLeavesTheOldPairOrTheNewOne) {
    const Pair old = Signed("Old"), fresh = Signed("Fresh"), older = Signed("Older");
    const std::string none = "(none)";
    enum Step {
        kStagedSignature,     // the new signature written beside the old pair
        kStagedBoth,          // both new files written, no journal yet
        kStagingHalfWritten,  // a .tmp of the database being staged
        kJournal,             // the journal written: the install happened
        kDatabaseSteppedAside,
        kDatabaseMoved,
        kSignatureSteppedAside,
        kBothMoved,           // only the journal is left to remove
    };
    struct Case {
        const char* name;
        Step step;
        bool expectFresh;
    } cases[] = {
        {"new signature staged", kStagedSignature, false},
        {"both staged", kStagedBoth, false},
        {"staging half-written", kStagingHalfWritten, false},
        {"journal written", kJournal, true},
        {"old database stepped aside", kDatabaseSteppedAside, true},
        {"new database in place", kDatabaseMoved, true},
        {"old signature stepped aside", kSignatureSteppedAside, true},
        {"both in place, journal left", kBothMoved, true},
    };
    for (const Case& c : cases) {
        twtest::TempDir program;
        const std::string d = program.Dir();
        const auto cur = tw::CurrentPair(d), staged = tw::StagedPair(d), prev = tw::PreviousPair(d);
        Write(cur, old);
        Write(prev, older);
        twtest::WriteFile(staged.signature, fresh.signature);
        if (c.step >= kStagedBoth) twtest::WriteFile(staged.database, fresh.database);
        if (c.step == kStagingHalfWritten) twtest::WriteFile(tw::StagingPathOf(staged.database), "half");
        if (c.step >= kJournal) twtest::WriteFile(tw::InstallJournalPath(d), "keep database, keep signature\r\n");
        if (c.step >= kDatabaseSteppedAside) { ASSERT_TRUE(tw::MoveReplacing(cur.database, prev.database)); }
        if (c.step >= kDatabaseMoved) { ASSERT_TRUE(tw::MoveReplacing(staged.database, cur.database)); }
        if (c.step >= kSignatureSteppedAside) { ASSERT_TRUE(tw::MoveReplacing(cur.signature, prev.signature)); }
        if (c.step >= kBothMoved) { ASSERT_TRUE(tw::MoveReplacing(staged.signature, cur.signature)); }

        tw::RecoverReferencePair(d);
        EXPECT_EQ(Read(cur), c.expectFresh ? fresh : old) << c.name;
        EXPECT_EQ(Read(prev), c.expectFresh ? old : older) << c.name;
        EXPECT_EQ(twtest::Entries(program), 4u) << c.name << ": nothing but the two pairs";
    }
}

// A journal planted by hand beside forged files, as far as any step of an
// install would have got: the forged pair never comes into force, and the
// pair in force before it stays (or comes back, where it stepped aside).
// Such a journal was once rolled forward unchecked.
TEST_F(DatabaseInstall, AJournalRollsForwardOnlyASignedPair) {
    const Pair old = Signed("Old"), older = Signed("Older"), forged = Signed("Forged", twtest::kUnknownKey);
    const Pair unsignedPair{twtest::Enciphered("[Files]\r\nForged.exe=Forged\r\n", kKey), "not a signature"};
    struct Case {
        const char* name;
        Pair staged;
        bool databaseSteppedAside;  // the old database moved to the kept pair already
    } cases[] = {
        {"signed by an unknown key", forged, false},
        {"not signed at all", unsignedPair, false},
        {"an old database stepped aside for it", forged, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        twtest::TempDir program;
        const std::string d = program.Dir();
        const auto cur = tw::CurrentPair(d), staged = tw::StagedPair(d), prev = tw::PreviousPair(d);
        Write(cur, old);
        Write(prev, older);
        Write(staged, c.staged);
        twtest::WriteFile(tw::InstallJournalPath(d), "keep database, keep signature\r\n");
        if (c.databaseSteppedAside) { ASSERT_TRUE(tw::MoveReplacing(cur.database, prev.database)); }
        tw::RecoverReferencePair(d);
        EXPECT_EQ(Read(cur), old);
        EXPECT_FALSE(tw::IsFile(staged.database) || tw::IsFile(staged.signature) ||
                     tw::IsFile(tw::InstallJournalPath(d)))
            << "the forged files and the journal are gone";
        if (!c.databaseSteppedAside) { EXPECT_EQ(Read(prev), older); }
    }
}

TEST_F(DatabaseInstall, AFirstInstallBesideAnUnsignedDatabaseKeepsNoHalfPair) {
    const Pair stale = Signed("Stale"), fresh = Signed("Fresh");
    twtest::WriteFile(tw::CurrentPair(Dir()).database, "an unsigned database of an older version");
    Write(tw::PreviousPair(Dir()), stale);
    ASSERT_TRUE(tw::InstallReferencePair(Dir(), fresh.database, fresh.signature));
    EXPECT_EQ(Current(), fresh);
    EXPECT_EQ(Previous(), (Pair{"an unsigned database of an older version", "(none)"}));
    EXPECT_FALSE(tw::HasPreviousReference(Dir())) << "an unsigned database is no way back";
}

}  // namespace
