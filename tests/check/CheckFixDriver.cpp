// Fixes the values the kill test planted, a few at a time (so that a kill
// finds many index writes, copies and deletions to fall between), as the
// check would list them: check_fix_driver FOLDER COUNT.
#include "CheckFixSupport.h"
#include "check/CheckFix.h"
#include "quarantine/QuarantineStore.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    tw::TQuarantineStore store(std::string(argv[1]) + "\\");
    const int count = std::atoi(argv[2]);
    constexpr int kBatch = 4;
    for (int from = 0; from < count; from += kBatch) {
        std::vector<tw::TCheckEntry> entries;
        for (int i = from; i < from + kBatch && i < count; ++i)
            entries.push_back(twtest::ValueEntry("HKEY_CURRENT_USER", HKEY_CURRENT_USER, twtest::kRunKey,
                                                 twtest::KillValueName(i)));
        tw::FixCheckEntries(store, entries);
    }
    return 0;
}
