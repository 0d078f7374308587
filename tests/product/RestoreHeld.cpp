// Puts back everything a program folder's quarantine holds, through the
// store the Quarantine page's Restore button uses, in a process of the
// build that held it: a 32-bit build writes a key back into the registry
// view it took it from. One line per entry on standard output:
//   restored|refused|not a class key|exists|not moved|index failed  KIND  WHERE
// Exit code 0 when every entry was restored, 1 when one was not, 2 when
// the index could not be read.
//   restore_held PROGRAM-FOLDER
#include "quarantine/QuarantineStore.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: restore_held PROGRAM-FOLDER\n");
        return 2;
    }
    std::string dir = argv[1];
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    tw::TQuarantineStore store(dir);
    std::vector<tw::TQuarantineEntry> entries;
    try {
        entries = store.Entries();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "restore_held: %s\n", e.what());
        return 2;
    }
    using R = tw::TQuarantineStore::RestoreResult;
    int status = 0;
    for (const tw::TQuarantineEntry& entry : entries) {
        const R result = store.Restore(entry);
        const char* said = result == R::Restored       ? "restored"
                           : result == R::Refused      ? "refused"
                           : result == R::NotAClassKey ? "not a class key"
                           : result == R::Exists      ? "exists"
                           : result == R::NotMoved    ? "not moved"
                                                      : "index failed";
        const bool key = entry.kind == tw::TQuarantineEntry::Kind::Key;
        std::printf("%s %s %s\n", said, key ? "key" : "file",
                    key ? entry.KeyPath.c_str() : (entry.Folder + "\\" + entry.Original).c_str());
        if (result != R::Restored) status = 1;
    }
    return status;
}
