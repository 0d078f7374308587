#pragma once
// Reference.dat and its signature, Reference.dat.sig, change only as a
// pair and only to a pair whose signature verifies with a key built into
// the program. Every way a database arrives (the download, a file the user
// picked, the way back to the one kept from before) ends here.

#include "refdb/Crypt.h"
#include "update/UpdateOutcome.h"

#include <string>
#include <string_view>

namespace tw {

// Installed when signature holds a line that verifies over every byte of
// database with a key the program knows, and the database then loads with
// key into at least one signature; NotSigned or NotUsable otherwise.
TUpdateOutcome CheckReferencePair(std::string_view database, std::string_view signature,
                                  const TCipherKey& key);

// Puts a checked pair in place of programDir's Reference.dat and
// Reference.dat.sig, keeping the pair it replaces as the way back. False
// when the folder would not take them; the old pair is then in force.
bool InstallReferencePair(const std::string& programDir, const std::string& database,
                          const std::string& signature);

}  // namespace tw
