#pragma once
// Fixing what the check listed, with undo: each entry is first saved whole
// into the quarantine with its record (a value or key as the REGEDIT4 copy
// Repair makes, a Startup file moved as Repair moves files, a hosts or INI
// line by a copy of the whole file), then removed, or reset to the
// system's own value where the system needs one. The Quarantine page lists
// what was held and Restore puts back exactly that, and only into the
// places the check fixes (engine/KeyPlaces.h). An entry is fixed only
// while it still holds what the check saw.

#include "check/CheckEntry.h"

#include <string>
#include <vector>

namespace tw {

class TQuarantineStore;

enum class TCheckFixResult {
    Fixed,        // held, then removed or reset
    NotFixable,   // listed only (Winsock, DNS, ...)
    Missing,      // gone since the check
    Changed,      // holds something else now: left alone
    NotSaved,     // no whole copy could be held: left alone
    NotFixed,     // held, but the system refused the removal: the copy stays
    IndexFailed,  // the record could not be written: left alone
};
const char* CheckFixResultText(TCheckFixResult result);

// Fixes the entries in order; results[i] for entries[i]. A quarantine
// folder that cannot be made throws Failure, as Repair's does.
std::vector<TCheckFixResult> FixCheckEntries(TQuarantineStore& store, const std::vector<TCheckEntry>& entries);

}  // namespace tw
