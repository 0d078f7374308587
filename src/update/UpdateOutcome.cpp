/*
 * Turns the result of an update into the sentence shown to the user, in two layers. The overload
 * taking a whole result words the cases that depend on version details itself and hands every
 * other outcome to the overload taking the bare enum, which returns fixed literals. Neither keeps
 * state or decides anything about the update; they trust the outcome they are given.
 */
#include "update/UpdateOutcome.h"

namespace tw {

const char* OutcomeText(TUpdateOutcome outcome) {
    switch (outcome) {
    case TUpdateOutcome::Installed:
    case TUpdateOutcome::Cancelled:
        return "";
    case TUpdateOutcome::Unreachable:
        return "The update server could not be reached.";
    case TUpdateOutcome::CutOff:
        return "The download was cut off.";
    case TUpdateOutcome::TooSlow:
        return "The download was too slow and was given up.";
    case TUpdateOutcome::ProxyCredentials:
        return "Your proxy server asks for a user name and password, which the update cannot give. "
               "Ask your network administrator to let the update through.";
    case TUpdateOutcome::NotSigned:
        return "The new database is not signed by a known key and was not installed.";
    case TUpdateOutcome::NotUsable:
        return "The new database holds no signatures the program can load and was not installed.";
    case TUpdateOutcome::BadVersion:
        return "The new database's version cannot be read, and it was not installed.";
    case TUpdateOutcome::NotNewer:
        return "The new database is not newer than the one in use and was not installed.";
    case TUpdateOutcome::AlreadyInUse:
        return "The database offered is already the one in use. Nothing was changed.";
    case TUpdateOutcome::NotWritten:
        return "The new database could not be written to the program's folder.";
    case TUpdateOutcome::NoSource:
        return "The database or its signature file (.sig) could not be read.";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new outcome lacks its text.
    return "";
}

std::string OutcomeText(const TUpdateResult& result) {
    const TDatabaseVersion &offered = result.offered, &inUse = result.inUse;
    switch (result.outcome) {
    case TUpdateOutcome::BadVersion:
        return "The new database's version cannot be read (" + offered.problem + "), and it was not installed.";
    case TUpdateOutcome::NotNewer:
        // Without a valid offered version there is no number to compare, so this is settled before
        // Rank() and Text() are used below.
        if (!offered.Valid())
            return inUse.Valid() ? "The new database carries no version, so it is older than the one in use (" +
                                       inUse.Text() + "), and it was not installed."
                                 : std::string("Neither the new database nor the one in use carries a version, so "
                                               "the new one cannot be told newer, and it was not installed.");
        if (offered.Rank() == inUse.Rank())
            return "The new database (" + offered.Text() +
                   ") has the number of the one in use but not its content, and it was not installed.";
        // The ranks differ here; that the offered one is the lower follows from NotNewer and is
        // not checked again.
        return "The new database (" + offered.Text() + ") is older than the one in use (" + inUse.Text() +
               "), and it was not installed.";
    case TUpdateOutcome::AlreadyInUse:
        return "The database offered is already the one in use (" + inUse.Text() + "). Nothing was changed.";
    default:
        // Must pass the enum, not result: passing result would call this same overload again
        // without end.
        return OutcomeText(result.outcome);
    }
}

}  // namespace tw
