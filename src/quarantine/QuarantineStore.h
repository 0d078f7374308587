#pragma once
// The quarantine on disk: the folder "Quarantine" beside the program, which
// holds what Repair took away, and its index Quarantine.ini:
//   [Files]  held name=the folder the file came from
//   [Names]  held name=the file's own name, where the two differ (a second
//            file of one name is held under another)
//   [Keys]   held name=the registry key saved in that file, root and path
//   [Values] held name=the key of a registry value saved in that file (a
//            REGEDIT4 copy of the key with that value alone), root and path
//   [ValueNames] held name=that value's name (nothing: the key's default)
//   [Resets] held name=what the fix wrote in the value's place, as its type
//            number, a comma and its bytes in hex; none when it was deleted
//   [Copies] held name=the file a whole copy of which is held, in full
//   [CopySums] held name=that file's MD5 as the fix left it
//   [Dates]  held name=when it was put in, local time, "2026-12-20 06:22:49"
// Indexes written before any of these but [Files] existed read as they
// always did: a section that is not there holds no records (an object
// held before [Dates] was written has no date). Older copies of the
// program read the sections they know and carry the others along.
//
// Nothing the user keeps may be lost, whatever happens half-way, and the
// index is a file anyone with access to the folder can edit: it is input,
// never trusted.
//  - Putting things in: the records are written first, then the files
//    moved (or the keys' copies written and, once all are whole, the keys
//    deleted), then the records of what stayed are taken out again: two
//    index writes for a whole repair. A kill in between leaves every file
//    in its place or held with its record, every key in the registry or
//    its whole copy held with its record; at worst a record of nothing.
//  - Restoring: back first, then the record dropped; only into a folder
//    the index names as a plain local path (no "..", no \\?\ or \\.\, no
//    share, no device), never over a file that is there, never through a
//    link; a key only where its record says, only among the class
//    registrations the program takes keys from and the places the system
//    check fixes (engine/KeyPlaces.h), and only when it is not there; a
//    value only into those places, and only when it is not there (or,
//    when it was reset, still holds exactly what the fix wrote); a file's
//    copy only over the files the check fixes (CopyPlaces.h), and only
//    while that file is still exactly what the fix left.
//  - Emptying: a record is dropped only for what is gone.
//  - Nothing in the quarantine is reached through a link: a quarantine
//    folder that is one holds nothing for this program; a held file that is
//    one is neither deleted nor moved.
//  - A file is taken only while it is the file the scan found: opened once,
//    its checksum read through that handle, and moved or deleted through it.

#include "quarantine/RegistryFile.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tw {

class TBigIniFile;

constexpr char kQuarantineIndexName[] = "Quarantine.ini";

struct TQuarantineEntry {
    enum class Kind {
        File,   // a file moved in
        Key,    // a registry key's tree
        Value,  // one registry value
        Copy,   // a whole copy of a file the check took lines out of
    };
    Kind kind = Kind::File;
    std::string Name;      // the held file's name, in the folder and in the index
    std::string Original;  // the file's own name; the key's own name; a value's name (its key's, for the default)
    std::string Folder;    // the folder it came from; a key's root and parent; a value's key in full
    std::string KeyPath;   // a key, a value's key: root name, backslash, path
    bool Usable = false;   // a plain held name: its file in the folder may be touched
    std::string ValueName;  // a value: its name (empty: the key's default value)
    std::string Reset;      // a reset value: what the fix wrote ("1,6500..."); empty when deleted
    std::string Checksum;   // a copy: the file's MD5 as the fix left it
    std::optional<double> HeldAt;  // when it was put in (a date-time of base/Locale.h), when recorded
};

// How much a held object holds, read from its file in the quarantine.
struct THeldSize {
    enum class Unit {
        Unknown,  // the held file is missing, unreadable, or its name not plain
        Bytes,    // a file, a file's copy: its length
        Values,   // a key: the values of its whole tree; a value: 1
    };
    Unit unit = Unit::Unknown;
    long long amount = 0;
};

class TQuarantineStore {
public:
    explicit TQuarantineStore(std::string programDir) : dir_(std::move(programDir)) {}

    const std::string& ProgramDir() const { return dir_; }
    std::string FolderPath() const { return dir_ + "Quarantine"; }
    std::string FilePath(const std::string& name) const { return dir_ + "Quarantine\\" + name; }
    std::string IndexPath() const { return dir_ + kQuarantineIndexName; }

    // The index's entries: files in file order, then keys, values, copies. A failure
    // travels up.
    std::vector<TQuarantineEntry> Entries() const;

    // Read from the held file alone: nothing is opened through a name that
    // is not plain, and nothing is changed. listed: the folder's files
    // and their lengths from one listing (HeldFileSizes), which start-up
    // takes for thousands of rows at once instead of asking for each; a
    // name not in it is asked for on its own.
    using THeldFileSizes = std::unordered_map<std::string, long long>;  // by upper-cased name
    THeldSize SizeOf(const TQuarantineEntry& entry, const THeldFileSizes* listed = nullptr) const;
    THeldFileSizes HeldFileSizes() const;

    enum class PutResult {
        Moved,          // held, recorded
        HeldDeletedAtRestart,  // a copy held and recorded; the file, in use, goes at the next start
        Deleted,        // quarantine off: gone
        DeletedAtRestart,      // quarantine off, in use: goes at the next start
        Changed,        // no longer the file the scan found: left alone
        Link,           // reached through a link: left alone
        InUse,          // cannot be read, moved or deleted now: left in place
        Missing,        // gone since the scan
        NotRecordable,  // its name or folder cannot be recorded: left in place
        NotMoved,       // the move failed: left in place
        IndexFailed,    // the records could not be written: left in place
    };
    struct TFilePut {
        std::string path;      // in: the file as the scan found it
        std::string checksum;  // in: its MD5 then, when known
        PutResult result = PutResult::NotMoved;
        TQuarantineEntry entry;  // out, when held
    };
    // Puts the files into quarantine (or, when hold is false, deletes them),
    // each only while it is the file the scan found. A quarantine folder that
    // cannot be made, or that is a link, throws Failure: nothing can go in.
    void PutFiles(std::vector<TFilePut>& puts, bool hold);

    enum class KeyResult { Held, Deleted, Missing, NotSaved, NotDeleted, IndexFailed };
    struct TKeyPut {
        std::string rootName, keyPath;  // in
        KeyResult result = KeyResult::NotSaved;
        TQuarantineEntry entry;  // out, when held
    };
    // Saves each key's whole tree into the quarantine, records it, then
    // deletes the key. A key that cannot be saved whole is not deleted.
    void PutKeys(std::vector<TKeyPut>& puts);

    // A registry value of the check's, saved and then deleted, or reset
    // to the system's own.
    enum class ChangeResult {
        Held,         // held, recorded, then deleted or reset
        Missing,      // gone since the check
        Changed,      // no longer what the check saw: left alone
        NotSaved,     // no whole copy could be held (or the place is not one the check fixes): left alone
        NotChanged,   // held, but the system refused the change: left as it was, no copy kept
        IndexFailed,  // the records could not be written: left alone
    };
    struct TValuePut {
        std::string rootName, keyPath, valueName;  // in: the program's text
        // in: whether the value as read now is the one the check saw.
        std::function<bool(const TRegValue&)> isAsSeen;
        bool reset = false;      // in: written over with resetTo instead of deleted
        TRegValue resetTo;       // in: its type and bytes (as ReadNamedValue reads them)
        ChangeResult result = ChangeResult::NotSaved;
        TQuarantineEntry entry;  // out, when held
    };
    // Saves each value (with its key's path, as the REGEDIT4 text PutKeys
    // writes) into the quarantine, records it, then deletes or resets it:
    // records, copies, changes, the records of what stayed taken out. Only
    // in the check's places (KeyPlaces.h), and one the system needs only
    // by a reset. The copy keeps the bytes ReadNamedValue reads (a text as
    // UTF-16 on the NT family, so hex(1), hex(2), hex(7)), and the key and
    // value names as far as the code page carries them; the record keeps
    // the names exactly, and Restore writes by the record's names.
    void PutValues(std::vector<TValuePut>& puts);

    struct TCopyPut {
        std::string path;  // in: a file the check fixes by lines (CopyPlaces.h)
        // in: the file's new bytes from its bytes now; false when nothing of
        // what the check saw is in it any more (Changed).
        std::function<bool(const std::string& now, std::string& after)> rewrite;
        ChangeResult result = ChangeResult::NotSaved;
        TQuarantineEntry entry;  // out, when held
    };
    // Holds a whole copy of each file, records it with the checksum of the
    // bytes it is given, then writes those bytes in one step.
    void PutCopies(std::vector<TCopyPut>& puts);

    enum class RestoreResult {
        Restored,
        Refused,      // the record names no plain local place, or the way is a link
        NotAClassKey, // a record naming a key, value or file outside the places the program takes them from
        Exists,       // something is there already (a file: changed since the fix)
        NotMoved,     // the move failed, or the held file is gone
        IndexFailed,  // back in place; its record stays
    };
    RestoreResult Restore(const TQuarantineEntry& entry);

    // Clears what a kill in the middle of a repair leaves: a record written
    // before its file was moved or its key's copy was whole, whose original
    // is still in its place, is dropped (nothing of the user's is lost:
    // the file or the key is where it was); the part-written copies of
    // held names are removed. Run at start, in place of Entries: the
    // entries left, read once. A failure to settle is swallowed, and the
    // entries are returned as they are; one to read them travels up.
    // sizes, when given, gets what HeldFileSizes would list, from the one
    // listing settling takes, and stays empty when the folder was not
    // listed (it is a link, or the listing failed).
    std::vector<TQuarantineEntry> Settle(std::optional<THeldFileSizes>* sizes = nullptr);

    // Deletes the entries' held files and drops the record of every one that
    // is gone; those that stay (in use, links) keep theirs. Returns the
    // positions in entries of those that stay; indexFailed tells that the
    // index could not be written.
    std::vector<size_t> Empty(const std::vector<TQuarantineEntry>& entries, bool& indexFailed);

private:
    // Makes the folder when missing; throws when it cannot, or when it (or
    // a folder on its way) is a link.
    void PrepareFolder() const;
    bool FolderIsLink() const;
    // The folder prepared, then the index opened, for a put.
    TBigIniFile PreparedIndex() const;
    // Drops these records; deletes the index and the empty folder when none
    // is left. False when the index could not be written.
    bool DropRecords(const std::vector<std::string>& names);
    RestoreResult RestoreValue(const TQuarantineEntry& entry);
    RestoreResult RestoreCopy(const TQuarantineEntry& entry);
    std::string dir_;
};

}  // namespace tw
