#include "check/CheckFix.h"

#include "quarantine/QuarantineStore.h"

namespace tw {

const char* CheckFixResultText(TCheckFixResult result) {
    switch (result) {
        case TCheckFixResult::Fixed: return "fixed; a copy is in the quarantine";
        case TCheckFixResult::NotFixable: return "listed only; not fixed";
        case TCheckFixResult::Missing: return "gone since the check";
        case TCheckFixResult::Changed: return "changed since the check; left alone";
        case TCheckFixResult::NotSaved: return "no copy could be kept; left alone";
        case TCheckFixResult::NotFixed: return "could not be removed; the copy stays in the quarantine";
        case TCheckFixResult::IndexFailed: return "the quarantine's index could not be written; left alone";
    }
    return "";
}

std::vector<TCheckFixResult> FixCheckEntries(TQuarantineStore&, const std::vector<TCheckEntry>& entries) {
    return std::vector<TCheckFixResult>(entries.size(), TCheckFixResult::NotFixable);
}

}  // namespace tw
