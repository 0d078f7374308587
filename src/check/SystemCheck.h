#pragma once
// The system check with no window: every place that starts a program or
// holds a browser setting, listed as typed entries (check/CheckEntry.h),
// each with the file it starts, that file's maker, and a verdict from the
// database, the baseline and the exclusions. The Check page, the command
// line's /check, the autostart guard and the tests drive this same check.
//
// Everything it reads is outside data: a value of any type and length, a
// name in any script, a shortcut of garbage, a hosts file of any size. It
// reads within bounds and starts, resolves and loads nothing.
//
// Who runs when: everything runs on the caller's thread; between groups
// and every few entries it calls its host's CheckYield, where the window
// processes its messages.

#include "check/Baseline.h"
#include "check/CheckEntry.h"
#include "engine/Finding.h"

#include <string>
#include <vector>

namespace tw {

class TExclusions;
class TRecognizer;

class TCheckHost {
public:
    virtual ~TCheckHost() = default;
    virtual void CheckYield() {}
    virtual void CheckGroupBegins(TCheckGroup) {}
};

class TSystemCheck {
public:
    // recognizer answers which files and classes are known pests; baseline,
    // when not null, marks what is new and changed; an entry the exclusions
    // cover (by AsFinding) is left out. All outlive this.
    TSystemCheck(const TRecognizer& recognizer, const TCheckBaseline* baseline, TCheckHost& host,
                 const TExclusions* exclusions = nullptr);

    // Every group, in group order; an entry the exclusions cover is left out.
    std::vector<TCheckEntry> Run();
    // One group alone (the guard's look at the Run keys and the hosts file).
    std::vector<TCheckEntry> RunGroup(TCheckGroup group);

private:
    const TRecognizer& recognizer_;
    const TCheckBaseline* baseline_;
    TCheckHost& host_;
    const TExclusions* exclusions_;
};

// The entry as the exclusions name it ("Always ignore"): its place, and
// what it held as its checksum, so an entry that changes is listed again.
TFinding AsFinding(const TCheckEntry& entry);

}  // namespace tw
