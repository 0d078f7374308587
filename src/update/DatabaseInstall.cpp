#include "update/DatabaseInstall.h"

#include "base/FileIo.h"
#include "history/History.h"
#include "refdb/DatabaseVersion.h"
#include "refdb/ReferenceDatabase.h"
#include "refdb/ReferenceSignature.h"
#include "update/UpdateValidation.h"

#include <exception>

namespace tw {

namespace {

constexpr char kStaged[] = ".new";
constexpr char kPrevious[] = ".previous";

TReferencePairPaths PairWith(const std::string& programDir, const char* suffix) {
    const std::string database = programDir + kReferenceFileName;
    return {database + suffix, database + kSignatureSuffix + suffix};
}

bool ReadBounded(const std::string& path, size_t limit, std::string& bytes) {
    const long long size = FileSizeOf(path);
    if (size < 0 || static_cast<unsigned long long>(size) > limit) return false;
    try {
        bytes = ReadFileBytes(path);
    } catch (const std::exception&) {
        return false;
    }
    return bytes.size() <= limit;
}

// One file of the pair: the old one steps aside (or a stale kept one goes,
// when there was no old one), the staged one takes the name. Each step can
// be run again after a kill and does nothing twice.
bool RollForwardFile(const std::string& current, const std::string& staged, const std::string& kept,
                     bool hadOld) {
    if (!IsFile(staged)) return true;
    if (hadOld) {
        if (IsFile(current) && !MoveReplacing(current, kept)) return false;
    } else if (IsFile(kept) && !RemoveFile(kept)) {
        return false;
    }
    return MoveReplacing(staged, current);
}

bool RollForward(const std::string& programDir, const std::string& journal) {
    const TReferencePairPaths current = CurrentPair(programDir), staged = StagedPair(programDir),
                              kept = PreviousPair(programDir);
    const bool keepDatabase = journal.find("keep database") != std::string::npos;
    const bool keepSignature = journal.find("keep signature") != std::string::npos;
    return RollForwardFile(current.database, staged.database, kept.database, keepDatabase) &&
           RollForwardFile(current.signature, staged.signature, kept.signature, keepSignature) &&
           RemoveFile(InstallJournalPath(programDir));
}

void RemoveStaged(const std::string& programDir) {
    const TReferencePairPaths staged = StagedPair(programDir);
    RemoveFile(staged.database);
    RemoveFile(staged.signature);
}

// The pair a journal would put in force, as far as the moves got: each
// file staged, or already in its place.
bool JournalPairIsSigned(const std::string& programDir) {
    const TReferencePairPaths current = CurrentPair(programDir), staged = StagedPair(programDir);
    std::string database, signature;
    return ReadBounded(IsFile(staged.database) ? staged.database : current.database, kMaxReferenceLength, database) &&
           ReadBounded(IsFile(staged.signature) ? staged.signature : current.signature, kMaxSignatureFileLength,
                       signature) &&
           IsSignedByKnownKey(database, signature);
}

// Undoes a journal whose pair is not signed: an old file that stepped
// aside comes back, what was staged goes, then the journal.
bool RollBack(const std::string& programDir, const std::string& journal) {
    const TReferencePairPaths current = CurrentPair(programDir), kept = PreviousPair(programDir);
    const auto back = [](const std::string& in, const std::string& aside, bool hadOld) {
        return !hadOld || IsFile(in) || !IsFile(aside) || MoveReplacing(aside, in);
    };
    if (!back(current.database, kept.database, journal.find("keep database") != std::string::npos) ||
        !back(current.signature, kept.signature, journal.find("keep signature") != std::string::npos))
        return false;
    RemoveStaged(programDir);
    return RemoveFile(InstallJournalPath(programDir));
}

}  // namespace

TReferencePairPaths CurrentPair(const std::string& programDir) { return PairWith(programDir, ""); }
TReferencePairPaths PreviousPair(const std::string& programDir) { return PairWith(programDir, kPrevious); }
TReferencePairPaths StagedPair(const std::string& programDir) { return PairWith(programDir, kStaged); }
std::string InstallJournalPath(const std::string& programDir) {
    return programDir + kReferenceFileName + ".install";
}

TUpdateResult CheckReferencePair(std::string_view database, std::string_view signature,
                                 const TCipherKey& key) {
    if (database.size() > kMaxReferenceLength || !IsSignedByKnownKey(database, signature))
        return TUpdateOutcome::NotSigned;
    TUpdateResult result;
    if (!IsUsableReferenceData(database, key, &result.offered))
        result.outcome = TUpdateOutcome::NotUsable;
    else
        result.outcome = result.offered.state == TDatabaseVersion::State::Malformed ? TUpdateOutcome::BadVersion
                                                                                   : TUpdateOutcome::Installed;
    return result;
}

namespace {

// The pair's version, its database's bytes as they are, and whether it is
// signed by a key the program knows.
TDatabaseVersion ReadPairVersion(const TReferencePairPaths& pair, const TCipherKey& key, std::string& database,
                                 bool& isSigned) {
    std::string signature;
    if (!ReadBounded(pair.database, kMaxReferenceLength, database)) database.clear();
    isSigned = !database.empty() && ReadBounded(pair.signature, kMaxSignatureFileLength, signature) &&
               IsSignedByKnownKey(database, signature);
    if (!isSigned) return {};
    std::string plain(database.size(), '\0');
    DecipherBuffer(database.data(), database.size(), plain.data(), key, plain.size());
    return ReadDatabaseVersion(plain);
}

}  // namespace

TDatabaseVersion PairVersion(const TReferencePairPaths& pair, const TCipherKey& key) {
    std::string database;
    bool isSigned = false;
    return ReadPairVersion(pair, key, database, isSigned);
}

TUpdateResult InstallCheckedPair(const std::string& programDir, const std::string& database,
                                 const std::string& signature, const TDatabaseVersion& offered,
                                 const TCipherKey& key, TInstallWay way) {
    TUpdateResult result(TUpdateOutcome::Installed);
    result.offered = offered;
    const TFolderLock lock(programDir);
    RecoverReferencePair(programDir);
    std::string inUse;
    bool inUseSigned = false;
    result.inUse = ReadPairVersion(CurrentPair(programDir), key, inUse, inUseSigned);
    // A database in use that no known key signed (or none at all) says
    // nothing of how new it is: any signed one is better than it.
    if (inUse == database)
        result.outcome = TUpdateOutcome::AlreadyInUse;
    else if (way == TInstallWay::NewerOnly && inUseSigned && offered.Rank() <= result.inUse.Rank())
        result.outcome = TUpdateOutcome::NotNewer;
    else if (!InstallReferencePair(programDir, database, signature))
        result.outcome = TUpdateOutcome::NotWritten;
    if (result == TUpdateOutcome::Installed)
        RecordHistory(programDir, history::kDatabaseInstalled,
                      offered.Text() + (way == TInstallWay::Back ? ", going back from " : ", replacing ") +
                          result.inUse.Text());
    return result;
}

void RecoverReferencePair(const std::string& programDir) {
    const TFolderLock lock(programDir);
    const TReferencePairPaths current = CurrentPair(programDir), staged = StagedPair(programDir),
                              kept = PreviousPair(programDir);
    const std::string journalPath = InstallJournalPath(programDir);
    for (const std::string* path : {&current.database, &current.signature, &staged.database,
                                    &staged.signature, &kept.database, &kept.signature, &journalPath}) {
        RemoveStaleStaging(*path);
        RecoverReplacedFile(*path);
    }
    std::string journal;
    if (IsFile(journalPath) && ReadBounded(journalPath, 256, journal)) {
        // Anyone who can write to the folder can write a journal too: only
        // a pair signed by a key the program knows rolls forward.
        if (JournalPairIsSigned(programDir) ? RollForward(programDir, journal) : RollBack(programDir, journal))
            return;
    }
    if (!IsFile(journalPath)) RemoveStaged(programDir);
}

bool InstallReferencePair(const std::string& programDir, const std::string& database,
                          const std::string& signature) {
    const TFolderLock lock(programDir);
    RecoverReferencePair(programDir);
    if (IsFile(InstallJournalPath(programDir))) return false;  // an earlier install still stuck
    const TReferencePairPaths current = CurrentPair(programDir), staged = StagedPair(programDir);
    // A pair the user marked read-only is not to be changed; it would not
    // be by an ordinary write either.
    if (IsReadOnlyFile(current.database) || IsReadOnlyFile(current.signature)) return false;
    // The journal says which files of the old pair were there to be kept;
    // one that was not leaves no stale kept file of an older pair behind.
    std::string journal;
    if (IsFile(current.database)) journal += "keep database";
    if (IsFile(current.signature)) journal += journal.empty() ? "keep signature" : ", keep signature";
    if (journal.empty()) journal = "nothing to keep";
    if (!ReplaceFileContents(staged.signature, signature) || !ReplaceFileContents(staged.database, database) ||
        !ReplaceFileContents(InstallJournalPath(programDir), journal + "\r\n")) {
        RemoveStaged(programDir);
        return false;
    }
    return RollForward(programDir, journal);
}

namespace {

TUpdateResult InstallPairAt(const std::string& programDir, const TReferencePairPaths& source,
                            const TCipherKey& key, TInstallWay way) {
    std::string database, signature;
    if (!ReadBounded(source.database, kMaxReferenceLength, database) ||
        !ReadBounded(source.signature, kMaxSignatureFileLength, signature))
        return TUpdateOutcome::NoSource;
    const TUpdateResult checked = CheckReferencePair(database, signature, key);
    if (checked != TUpdateOutcome::Installed) return checked;
    return InstallCheckedPair(programDir, database, signature, checked.offered, key, way);
}

}  // namespace

TUpdateResult InstallReferenceFile(const std::string& programDir, const std::string& databasePath,
                                   const TCipherKey& key) {
    return InstallPairAt(programDir, {databasePath, databasePath + kSignatureSuffix}, key, TInstallWay::NewerOnly);
}

TUpdateResult RestorePreviousReference(const std::string& programDir, const TCipherKey& key) {
    RecoverReferencePair(programDir);
    return InstallPairAt(programDir, PreviousPair(programDir), key, TInstallWay::Back);
}

bool HasPreviousReference(const std::string& programDir) {
    const TReferencePairPaths kept = PreviousPair(programDir);
    return IsFile(kept.database) && IsFile(kept.signature);
}

}  // namespace tw
