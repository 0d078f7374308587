#pragma once
// The quarantine on disk: the folder "Quarantine" beside the program, which
// holds the quarantined files under their own names, and its index
// Quarantine.ini, section [Files], one line name=source folder per file.
//
// Nothing the user keeps may be lost, whatever happens half-way. So every
// change reaches the index on its own, through a new file that replaces
// the old one in one step, and in an order that leaves each file in its
// place or in the folder with its record:
//  - putting a file in: the record is written first, then the file moved;
//    when the move fails the record is taken out again. A kill in between
//    leaves the file in its place and a record that lists it as
//    unavailable.
//  - restoring: the file is moved back first, then its record dropped.
//  - emptying: a record is dropped only for a file that is gone.
// Names read from the index are used for files only when they are plain
// file names (QuarantineNames.h); others are listed but never touched.

#include <string>
#include <vector>

namespace tw {

constexpr char kQuarantineIndexName[] = "Quarantine.ini";

struct TQuarantineEntry {
    std::string Name;
    std::string Folder;  // "Unknown" when the line holds no value
    bool Usable;         // a plain file name: its file in the folder may be touched
};

class TQuarantineStore {
public:
    explicit TQuarantineStore(std::string programDir) : dir_(std::move(programDir)) {}

    std::string FolderPath() const { return dir_ + "Quarantine"; }
    std::string FilePath(const std::string& name) const { return dir_ + "Quarantine\\" + name; }
    std::string IndexPath() const { return dir_ + kQuarantineIndexName; }

    // The index's entries in file order. A failure travels up.
    std::vector<TQuarantineEntry> Entries() const;

    enum class PutResult {
        Moved,          // in the folder, recorded
        NameHeld,       // a file of that name is held already: left in place
        NotRecordable,  // its name or folder cannot be recorded: left in place
        NotMoved,       // the move failed (in use, gone): left in place
        IndexFailed,    // the record could not be written: left in place
    };
    // Puts folder\name into quarantine. A folder that cannot be created
    // throws Failure: nothing can go in, and the caller stops.
    PutResult Put(const std::string& name, const std::string& folder);

    enum class RestoreResult { Restored, NotMoved, IndexFailed };
    // Moves the file back to folder\name (never over an existing file, and
    // only to a folder named in full) and drops its record; when no record
    // is left, the index and the empty folder go. IndexFailed: the file is
    // back, its record stays.
    RestoreResult Restore(const TQuarantineEntry& entry);

    // Deletes the entries' files and drops the record of every file that
    // is gone; the records of files that stay are kept. Entries that are
    // not usable lose their record and their file is not touched. Returns
    // the positions in entries of those that stay; indexFailed tells that
    // the index could not be written.
    std::vector<size_t> Empty(const std::vector<TQuarantineEntry>& entries, bool& indexFailed);

private:
    // Drops the records of these names; deletes the index and the empty
    // folder when none is left. False when the index could not be written.
    bool DropRecords(const std::vector<std::string>& names);
    std::string dir_;
};

}  // namespace tw
