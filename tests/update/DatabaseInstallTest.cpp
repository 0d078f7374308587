// Reference.dat and Reference.dat.sig change as a pair, only to a signed
// pair, keep the pair they replace, and survive an install cut short at
// any of its steps.
#include "update/DatabaseInstall.h"

#include "SigningSupport.h"
#include "base/FileIo.h"
#include "history/History.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The key that enciphers the databases below and that is handed to the calls which have to load
// one. InstallReferencePair is given none, only the bytes and the signature.
const tw::TCipherKey kKey{1234, 5678, 9012};

// Two pairs are equal only when both halves are, so a new database beside an old signature never
// passes as either pair.
struct Pair {
    std::string database, signature;
    bool operator==(const Pair& o) const { return database == o.database && signature == o.signature; }
};

// A loadable database of the given version (0: none), signed by the given key.
Pair Signed(const std::string& marker, uint64_t number = 0, const char* keyName = twtest::kDevelopmentKey) {
    // Without a number the whole [Version] section is left out, which makes an unversioned
    // database. The marker becomes the one entry of [Files], so pairs with different markers
    // differ in content: Signed("Good", 11) holds Number=11 and Good.exe=Good.
    const std::string version =
        number ? "[Version]\r\nNumber=" + std::to_string(number) + "\r\nReleased=2026-12-01\r\n" : "";
    const std::string database =
        twtest::Enciphered(version + "[Files]\r\n" + marker + ".exe=" + marker + "\r\n", kKey);
    // The signature is made over the enciphered bytes, as they lie in the file, so it has to come
    // last.
    return {database, twtest::SignatureOf(database, keyName)};
}

class DatabaseInstall : public ::testing::Test {
protected:
    std::string Dir() const { return dir.Dir(); }
    // A file that is not there reads as "(none)", so comparing pairs also checks absence. Write
    // has no such rule: it would create a file with that text, so a test with a missing half has
    // to write its files one by one.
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
    // The first install had nothing to replace, so there are two files in the directory and no way
    // back.
    EXPECT_FALSE(tw::HasPreviousReference(Dir()));
    EXPECT_EQ(twtest::Entries(dir), 2u);

    ASSERT_TRUE(tw::InstallReferencePair(Dir(), second.database, second.signature));
    EXPECT_EQ(Current(), second);
    EXPECT_EQ(Previous(), first);
    EXPECT_EQ(twtest::Entries(dir), 4u) << "nothing but the two pairs";

    // The way back swaps the pairs rather than dropping one: first comes into force again and
    // second becomes the kept pair.
    EXPECT_EQ(tw::RestorePreviousReference(Dir(), kKey), tw::TUpdateOutcome::Installed);
    EXPECT_EQ(Current(), first);
    EXPECT_EQ(Previous(), second) << "a second way back returns to the newer pair";
}

// What comes by the network or from a file goes in only when it is
// signed, loads, and is newer than the database in use: a genuine but
// older database (served by whoever answers for the server) cannot take
// back the signatures added since.
TEST_F(DatabaseInstall, AFileIsInstalledOnlyWhenSignedAndNewer) {
    // The pairs stranger, unloadable and badVersion carry number 12, above the versions they are
    // offered against, so their refusal cannot come from being older: the first fails on its key,
    // the second has no entry under [Files], the third has a date that does not exist.
    const Pair old = Signed("Old", 10), good = Signed("Good", 11), stranger = Signed("Stranger", 12, twtest::kUnknownKey);
    const Pair unversioned = Signed("Plain"), unversionedToo = Signed("PlainToo");
    const std::string empty = twtest::Enciphered("[Version]\r\nNumber=12\r\nReleased=2026-12-01\r\n[Files]\r\n", kKey);
    const Pair unloadable{empty, twtest::SignatureOf(empty)};
    const std::string badText =
        twtest::Enciphered("[Version]\r\nNumber=12\r\nReleased=2026-12-32\r\n[Files]\r\nBad.exe=Bad\r\n", kKey);
    const Pair badVersion{badText, twtest::SignatureOf(badText)};
    const Pair handCopied{Signed("Copied", 99).database, "(none)"};  // its number proves nothing unsigned
    const std::string dec1 = tw::ReleaseDateText({2026, 12, 1});
    // In the Twin row the database and the signature come from two separate calls of Signed, which
    // fit together only because equal text and key give equal enciphered bytes.
    struct Case {
        const char* name;
        Pair inUse;
        std::string database;
        std::string signature;  // "(none)": no .sig beside the file
        tw::TUpdateOutcome outcome;
        // An empty text is found at position 0 of any string, so those rows check the outcome
        // only; the others need this part in the message.
        std::string says;       // what the user reads of it
    } cases[] = {
        {"newer", old, good.database, good.signature, tw::TUpdateOutcome::Installed, ""},
        {"no signature file", old, good.database, "(none)", tw::TUpdateOutcome::NoSource, ""},
        {"signed by a key the program does not know", old, stranger.database, stranger.signature,
         tw::TUpdateOutcome::NotSigned, ""},
        {"another database's signature", old, stranger.database, good.signature, tw::TUpdateOutcome::NotSigned, ""},
        {"garbage signature", old, good.database, "garbage", tw::TUpdateOutcome::NotSigned, ""},
        {"signed but loads nothing", old, unloadable.database, unloadable.signature, tw::TUpdateOutcome::NotUsable,
         ""},
        {"older", good, old.database, old.signature, tw::TUpdateOutcome::NotNewer,
         "The new database (version 10, released " + dec1 + ") is older than the one in use (version 11, released " +
             dec1 + "), and it was not installed."},
        {"the very one in use", old, old.database, old.signature, tw::TUpdateOutcome::AlreadyInUse,
         "The database offered is already the one in use (version 10, released " + dec1 + "). Nothing was changed."},
        {"the number in use, other content", old, Signed("Twin", 10).database, Signed("Twin", 10).signature,
         tw::TUpdateOutcome::NotNewer, "has the number of the one in use but not its content"},
        {"unversioned over versioned", old, unversioned.database, unversioned.signature,
         tw::TUpdateOutcome::NotNewer,
         "The new database carries no version, so it is older than the one in use (version 10, released " + dec1 +
             "), and it was not installed."},
        {"unversioned over unversioned", unversioned, unversionedToo.database, unversionedToo.signature,
         tw::TUpdateOutcome::NotNewer, "cannot be told newer"},
        {"the first versioned over an unversioned", unversioned, old.database, old.signature,
         tw::TUpdateOutcome::Installed, ""},
        {"over a higher number not signed", handCopied, old.database, old.signature, tw::TUpdateOutcome::Installed,
         ""},
        {"unversioned over a database not signed", handCopied, unversioned.database, unversioned.signature,
         tw::TUpdateOutcome::Installed, ""},
        {"unversioned where there is none", Pair{"(none)", "(none)"}, unversioned.database, unversioned.signature,
         tw::TUpdateOutcome::Installed, ""},
        {"a version that cannot be read", unversioned, badVersion.database, badVersion.signature,
         tw::TUpdateOutcome::BadVersion,
         "The new database's version cannot be read (Released=2026-12-32 is not a date written YYYY-MM-DD), and it "
         "was not installed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two fresh directories for each row: one plays the program's, the other holds the offered
        // file, so nothing of an earlier row counts as the database in use.
        twtest::TempDir program, source;
        if (c.inUse.database != "(none)") twtest::WriteFile(tw::CurrentPair(program.Dir()).database, c.inUse.database);
        if (c.inUse.signature != "(none)") twtest::WriteFile(tw::CurrentPair(program.Dir()).signature, c.inUse.signature);
        twtest::WriteFile(source.Path("picked.dat"), c.database);
        // The signature is looked for beside the database, under its name with .sig added. Without
        // that file the outcome is NoSource, not NotSigned.
        if (c.signature != "(none)") twtest::WriteFile(source.Path("picked.dat.sig"), c.signature);
        const tw::TUpdateResult result = tw::InstallReferenceFile(program.Dir(), source.Path("picked.dat"), kKey);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_NE(tw::OutcomeText(result).find(c.says), std::string::npos) << tw::OutcomeText(result);
        const Pair now = Read(tw::CurrentPair(program.Dir()));
        const std::vector<tw::THistoryEvent> history = tw::ReadHistory(program.Dir());
        if (c.outcome == tw::TUpdateOutcome::Installed) {
            EXPECT_EQ(now, (Pair{c.database, c.signature}));
            // The replaced pair is kept as it was, missing halves included: over handCopied the
            // kept pair is its database and no signature.
            EXPECT_EQ(Read(tw::PreviousPair(program.Dir())), c.inUse);
            ASSERT_EQ(history.size(), 1u) << "the install is kept in the history";
            EXPECT_EQ(history[0].what, tw::history::kDatabaseInstalled);
            EXPECT_EQ(history[0].detail, result.offered.Text() + ", replacing " + result.inUse.Text());
        } else {
            EXPECT_TRUE(history.empty()) << "a refusal is no install";
            EXPECT_EQ(now, c.inUse) << "a refusal leaves the pair byte for byte";
            // Counts what lies in the program's directory, so a staged file, a temporary one or a
            // journal left by a refusal shows up here.
            EXPECT_EQ(twtest::Entries(program), c.inUse.signature == "(none)" ? 1u : 2u) << "and nothing beside it";
        }
    }
}

// Only the user's own way back goes to an older database; it still checks
// the kept pair as every way does.
TEST_F(DatabaseInstall, TheWayBackGoesToAnOlderDatabase) {
    // Number 10 under the 11 in use is refused by InstallReferenceFile as NotNewer; here the same
    // kind of pair goes in, and so does one without a version. A kept pair equal to the one in
    // use, or with a version that cannot be read, is still refused.
    const Pair newer = Signed("Newer", 11), older = Signed("Older", 10), unversioned = Signed("Plain");
    const std::string badText =
        twtest::Enciphered("[Version]\r\nNumber=x\r\nReleased=2026-12-01\r\n[Files]\r\nBad.exe=Bad\r\n", kKey);
    const Pair badVersion{badText, twtest::SignatureOf(badText)};
    struct Case {
        const char* name;
        Pair kept;
        tw::TUpdateOutcome outcome;
    } cases[] = {
        {"older", older, tw::TUpdateOutcome::Installed},
        {"unversioned", unversioned, tw::TUpdateOutcome::Installed},
        {"the very one in use", newer, tw::TUpdateOutcome::AlreadyInUse},
        {"a version that cannot be read", badVersion, tw::TUpdateOutcome::BadVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        twtest::TempDir program;
        Write(tw::CurrentPair(program.Dir()), newer);
        Write(tw::PreviousPair(program.Dir()), c.kept);
        EXPECT_EQ(tw::RestorePreviousReference(program.Dir(), kKey).outcome, c.outcome);
        // Only Installed swaps the pairs; otherwise both stay where they were.
        const bool back = c.outcome == tw::TUpdateOutcome::Installed;
        EXPECT_EQ(Read(tw::CurrentPair(program.Dir())), back ? c.kept : newer);
        EXPECT_EQ(Read(tw::PreviousPair(program.Dir())), back ? newer : c.kept);
    }
}

TEST_F(DatabaseInstall, TheWayBackChecksTheKeptPairAgain) {
    const Pair current = Signed("Current"), kept = Signed("Kept");
    Write(tw::CurrentPair(Dir()), current);
    EXPECT_EQ(tw::RestorePreviousReference(Dir(), kKey), tw::TUpdateOutcome::NoSource);
    // One byte more in the database and the signature no longer fits it. The call before found no
    // kept pair at all, which is a different outcome.
    Write(tw::PreviousPair(Dir()), {kept.database + "x", kept.signature});
    EXPECT_EQ(tw::RestorePreviousReference(Dir(), kKey), tw::TUpdateOutcome::NotSigned);
    EXPECT_EQ(Current(), current);
}

// Every state an install passes through, as a kill would leave it: the
// recovery that runs before the database is read gives the old pair or the
// new pair, whole, and keeps the old pair as the way back once the new
// one is in force.
TEST_F(DatabaseInstall, AnInstallCutShortAtAnyStepLeavesTheOldPairOrTheNewOne) {
    // Three different pairs, so that the checks can tell which of them ended up in which place.
    const Pair old = Signed("Old"), fresh = Signed("Fresh"), older = Signed("Older");
    const std::string none = "(none)";
    // The steps stand in the order of an install, and the code below compares them with >=, so a
    // row carries out its own step and those before it; a new step has to go in at its place. The
    // half-written .tmp is the exception, made for its own row alone. The journal is the dividing
    // line: before it recovery drops the staged files, from it on recovery completes the install.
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
        // The journal is written by hand here, so this text has to stay one that
        // RecoverReferencePair understands.
        if (c.step >= kJournal) twtest::WriteFile(tw::InstallJournalPath(d), "keep database, keep signature\r\n");
        // After this move there is no current database at all, only the old one in the kept place
        // and the new one still staged. Recovery has to be able to finish from there.
        if (c.step >= kDatabaseSteppedAside) { ASSERT_TRUE(tw::MoveReplacing(cur.database, prev.database)); }
        if (c.step >= kDatabaseMoved) { ASSERT_TRUE(tw::MoveReplacing(staged.database, cur.database)); }
        if (c.step >= kSignatureSteppedAside) { ASSERT_TRUE(tw::MoveReplacing(cur.signature, prev.signature)); }
        if (c.step >= kBothMoved) { ASSERT_TRUE(tw::MoveReplacing(staged.signature, cur.signature)); }

        tw::RecoverReferencePair(d);
        EXPECT_EQ(Read(cur), c.expectFresh ? fresh : old) << c.name;
        // Up to the journal the kept pair is still older; once the install counts, old has taken
        // its place.
        EXPECT_EQ(Read(prev), c.expectFresh ? old : older) << c.name;
        EXPECT_EQ(twtest::Entries(program), 4u) << c.name << ": nothing but the two pairs";
    }
}

// A journal planted by hand beside forged files, as far as any step of an
// install would have got: the forged pair never comes into force, and the
// pair in force before it stays (or comes back, where it stepped aside).
// Such a journal was once rolled forward unchecked.
TEST_F(DatabaseInstall, AJournalRollsForwardOnlyASignedPair) {
    const Pair old = Signed("Old"), older = Signed("Older"), forged = Signed("Forged", 0, twtest::kUnknownKey);
    // The forged pair has a real signature, only by a key the program does not know; this one has
    // plain text where the signature belongs.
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
        // Leaves the kept place mixed: the database of old beside the signature of older. Recovery
        // has to bring that database back, as the current signature alone is no pair.
        if (c.databaseSteppedAside) { ASSERT_TRUE(tw::MoveReplacing(cur.database, prev.database)); }
        tw::RecoverReferencePair(d);
        EXPECT_EQ(Read(cur), old);
        EXPECT_FALSE(tw::IsFile(staged.database) || tw::IsFile(staged.signature) ||
                     tw::IsFile(tw::InstallJournalPath(d)))
            << "the forged files and the journal are gone";
        // Where the old database stepped aside it overwrote the older one, so the kept pair cannot
        // be whole again and is not compared.
        if (!c.databaseSteppedAside) { EXPECT_EQ(Read(prev), older); }
    }
}

TEST_F(DatabaseInstall, AFirstInstallBesideAnUnsignedDatabaseKeepsNoHalfPair) {
    const Pair stale = Signed("Stale"), fresh = Signed("Fresh");
    twtest::WriteFile(tw::CurrentPair(Dir()).database, "an unsigned database of an older version");
    // A complete kept pair stands there before the install, and its database is about to give way
    // to the unsigned one. Its signature has to go as well: otherwise an unsigned database would
    // lie beside the signature of another.
    Write(tw::PreviousPair(Dir()), stale);
    ASSERT_TRUE(tw::InstallReferencePair(Dir(), fresh.database, fresh.signature));
    EXPECT_EQ(Current(), fresh);
    EXPECT_EQ(Previous(), (Pair{"an unsigned database of an older version", "(none)"}));
    EXPECT_FALSE(tw::HasPreviousReference(Dir())) << "an unsigned database is no way back";
}

}  // namespace
