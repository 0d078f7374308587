#pragma once
// What became of one update, whatever its source (a download, a file the
// user picked, the database kept from before), in the words the user reads
// under the update's failure text.

#include "refdb/DatabaseVersion.h"

#include <string>

namespace tw {

enum class TUpdateOutcome {
    Installed,
    Unreachable,       // no connection to the server or the proxy, or no reply
    CutOff,            // the reply ended early, ran long or broke its framing
    TooSlow,           // the bytes came too slowly to arrive in time
    ProxyCredentials,  // the proxy asks for a user name and password
    NotSigned,         // no signature line verifies with a key the program knows
    NotUsable,         // signed, but not a database the program can load
    BadVersion,        // signed, but its [Version] cannot be read
    NotNewer,          // signed, but not newer than the database in use
    AlreadyInUse,      // the very database in use: neither success nor failure
    NotWritten,        // the program's folder could not take the new files
    NoSource,          // the file picked, or the database kept, is not there
    Cancelled,
};

// The outcome with the versions it speaks of: the database offered and the
// one in use when it was offered, as far as they were read.
struct TUpdateResult {
    TUpdateResult(TUpdateOutcome o = TUpdateOutcome::Cancelled) : outcome(o) {}
    TUpdateOutcome outcome;
    TDatabaseVersion offered, inUse;
    bool operator==(TUpdateOutcome o) const { return outcome == o; }
    bool operator!=(TUpdateOutcome o) const { return outcome != o; }
};

// One sentence for the user; empty for Installed and Cancelled.
const char* OutcomeText(TUpdateOutcome outcome);
// The same, with the versions where the outcome turns on them.
std::string OutcomeText(const TUpdateResult& result);

}  // namespace tw
