/*
 * Sorts the entries of one look at a group into settled, remove and ask, without changing anything
 * itself. Known entries become a map from place to fingerprint, and each current entry is checked
 * against it, the program's own entries and the baseline. What passes a check is settled; the rest
 * is removed or asked about.
 */
#include "check/AutostartDecision.h"

#include "base/Text.h"

#include <unordered_map>
#include <unordered_set>

namespace tw {

namespace {

// The registry's names and Windows's file names are compared without
// regard to case, as the baseline compares them.
std::string PlaceKey(const TCheckEntry& entry) {
    // The group word keeps equal places in two groups apart.
    return std::string(CheckGroupWord(entry.group)) + '\t' + UpperCaseAscii(CheckEntryPlace(entry));
}

bool IsOwn(const TCheckEntry& entry, const std::vector<TOwnEntry>& own) {
    const std::string place = UpperCaseAscii(CheckEntryPlace(entry));
    for (const TOwnEntry& o : own)
        if (UpperCaseAscii(o.place) == place && UpperCaseAscii(o.data) == UpperCaseAscii(entry.data)) return true;
    return false;
}

}  // namespace

TAutostartDecision DecideAutostartChanges(const std::vector<TCheckEntry>& known, const std::vector<TCheckEntry>& now,
                                          const TCheckBaseline* baseline, const std::vector<TOwnEntry>& own,
                                          bool protectionOn, const std::vector<TCheckEntry>& asking) {
    std::unordered_map<std::string, std::string> fingerprints;
    for (const TCheckEntry& e : known) fingerprints[PlaceKey(e)] = CheckEntryFingerprint(e);
    std::unordered_set<std::string> pending;
    for (const TCheckEntry& e : asking) pending.insert(PlaceKey(e));
    // Compare answers None when no baseline exists, which would settle every entry, so it is
    // consulted only when there is one.
    const bool compareBaseline = baseline && baseline->Exists();

    TAutostartDecision decision;
    for (const TCheckEntry& e : now) {
        const std::string key = PlaceKey(e);
        // Goes into none of the three lists, so the caller doesn't take it as known while its
        // question is open.
        if (pending.count(key)) continue;
        const auto found = fingerprints.find(key);
        const bool differs = found == fingerprints.end() || found->second != CheckEntryFingerprint(e);
        if (e.fix == TCheckFix::None || IsOwn(e, own) || !differs ||
            (compareBaseline && baseline->Compare(e) == TCheckVerdict::None)) {
            decision.settled.push_back(e);
            continue;
        }
        // With protection off, a known pest is asked about like any other entry.
        if (protectionOn && e.verdict == TCheckVerdict::KnownPest)
            decision.remove.push_back(e);
        else
            decision.ask.push_back(e);
    }
    return decision;
}

}  // namespace tw
