#pragma once
// What became of one update, whatever its source (a download, a file the
// user picked, the database kept from before), in the words the user reads
// under the update's failure text.

namespace tw {

enum class TUpdateOutcome {
    Installed,
    Unreachable,       // no connection to the server or the proxy, or no reply
    CutOff,            // the reply ended early, ran long or broke its framing
    TooSlow,           // the bytes came too slowly to arrive in time
    ProxyCredentials,  // the proxy asks for a user name and password
    NotSigned,         // no signature line verifies with a key the program knows
    NotUsable,         // signed, but not a database the program can load
    NotWritten,        // the program's folder could not take the new files
    NoSource,          // the file picked, or the database kept, is not there
    Cancelled,
};

// One sentence for the user; empty for Installed and Cancelled.
const char* OutcomeText(TUpdateOutcome outcome);

}  // namespace tw
