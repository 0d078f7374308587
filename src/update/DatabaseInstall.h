#pragma once
// Reference.dat and its signature, Reference.dat.sig, change only as a
// pair and only to a pair whose signature verifies with a key built into
// the program. Every way a database arrives (the download, a file the user
// picked, the way back to the one kept from before) ends here.
//
// Two files cannot be renamed in one step, so an install is a small
// journal: the new pair is written beside the old one (".new"), then the
// journal file, whose appearance is the moment the install happens; then
// the old pair steps aside as the kept pair (".previous") and the new pair
// takes its names; then the journal goes. A kill at any moment leaves
// either no journal (the old pair in force; what was staged is removed) or
// a journal (the new pair in force once the moves are finished).
// RecoverReferencePair settles this, and runs before anything reads the
// database.

#include "refdb/Crypt.h"
#include "update/UpdateOutcome.h"

#include <string>
#include <string_view>

namespace tw {

// A database a user would have; more is a broken or hostile file.
constexpr size_t kMaxReferenceLength = 64u * 1024 * 1024;

struct TReferencePairPaths {
    std::string database, signature;
};
// The pair in force, the one kept from before it, and one being installed.
TReferencePairPaths CurrentPair(const std::string& programDir);
TReferencePairPaths PreviousPair(const std::string& programDir);
TReferencePairPaths StagedPair(const std::string& programDir);
std::string InstallJournalPath(const std::string& programDir);

// Installed when signature holds a line that verifies over every byte of
// database with a key the program knows, the database then loads with key
// into at least one signature, and its version, if it has one, can be
// read; NotSigned, NotUsable or BadVersion otherwise. The result carries
// the version the database says it is.
TUpdateResult CheckReferencePair(std::string_view database, std::string_view signature,
                                 const TCipherKey& key);

// The version of a pair as an install weighs it: what the database says,
// when the pair is signed by a key the program knows; no version (0)
// otherwise, since an unsigned file proves nothing of how new it is.
TDatabaseVersion PairVersion(const TReferencePairPaths& pair, const TCipherKey& key);

// Whether a database may only move forward (what comes by the network or
// from a file) or the user asked to go back.
enum class TInstallWay { NewerOnly, Back };

// Puts a checked pair (offered: the version CheckReferencePair read) in
// place of programDir's pair: NewerOnly, only when its number is greater
// than the pair in force's (NotNewer otherwise), unless that pair is not
// signed by a known key or missing; either way not when it is the very
// database in force (AlreadyInUse). Compared and moved under the
// folder's lock, so no other install comes between the two. A refusal
// leaves the pair in force byte for byte.
TUpdateResult InstallCheckedPair(const std::string& programDir, const std::string& database,
                                 const std::string& signature, const TDatabaseVersion& offered,
                                 const TCipherKey& key, TInstallWay way);

// Puts a pair in place of programDir's pair as it is, keeping the pair it
// replaces as the way back. False when the folder would not take the new
// pair before the install's moment; the old pair is then in force. Past
// that moment it is the new pair, whatever happens.
bool InstallReferencePair(const std::string& programDir, const std::string& database,
                          const std::string& signature);

// Finishes or undoes an install a kill or a failure cut short. A journal
// whose pair is not signed by a key the program knows (written by hand
// beside forged files) is undone instead of finished.
void RecoverReferencePair(const std::string& programDir);

// The pair at databasePath and databasePath + ".sig", checked and
// installed when it is newer.
TUpdateResult InstallReferenceFile(const std::string& programDir, const std::string& databasePath,
                                   const TCipherKey& key);

// Back to the pair kept from before, checked again, older or not: the
// user's own way back. The pair in force becomes the kept one, so a second
// way back returns to it.
TUpdateResult RestorePreviousReference(const std::string& programDir, const TCipherKey& key);

// Whether a kept pair is there to go back to.
bool HasPreviousReference(const std::string& programDir);

}  // namespace tw
