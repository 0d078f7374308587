#pragma once
// What the autostart guard does about one look at a group (the Run keys,
// the hosts file): which entries it removes at once and which it asks the
// user about. A function of what it is given alone, so that every case is
// decided the same way in the window and in a test. Portable.

#include "check/Baseline.h"
#include "check/CheckEntry.h"

#include <string>
#include <vector>

namespace tw {

// An entry the program writes itself (its own Run value): never asked
// about while it holds what the program writes there.
struct TOwnEntry {
    std::string place;  // CheckEntryPlace
    std::string data;
};

struct TAutostartDecision {
    std::vector<TCheckEntry> remove;  // known pests, the hijack protection on: removed at once
    std::vector<TCheckEntry> ask;     // the user says whether it stays
    // The rest of now, known from here on: what is acted on becomes known
    // once it is settled (allowed, or its removal failed), and what is
    // being asked about once its answer is in.
    std::vector<TCheckEntry> settled;
};

// known: what the guard has seen and settled (at first the entries there
// when it started, or nothing when there is a baseline, so that what the
// baseline does not hold is asked about once). now: the group as it is.
// An entry of now is acted on when it is not the program's own, can be
// fixed, differs from known (a place not there, or other data), and, when
// there is a baseline, is new or changed against it too. An entry at a
// place in asking (its question is up) is left to that question.
TAutostartDecision DecideAutostartChanges(const std::vector<TCheckEntry>& known, const std::vector<TCheckEntry>& now,
                                          const TCheckBaseline* baseline, const std::vector<TOwnEntry>& own,
                                          bool protectionOn, const std::vector<TCheckEntry>& asking = {});

}  // namespace tw
