#pragma once
// A file held open while the program decides about it and acts on it.
//
// Between a look at a path and an act on it, the path can come to name
// something else: a file swapped for an innocent one, a folder swapped for
// a link into another tree. So the program opens the file once, without a
// link being followed and without letting others write to it, checks what
// it holds through that handle, and moves or deletes that very file through
// the same handle (the native file-information calls of the NT family,
// which Windows NT 4.0 has). Windows 98 has neither links nor these calls:
// there the file is opened to check it and then moved by its path.

#include "sys/Handle.h"

#include <string>

namespace tw {

class TOpenedFile {
public:
    enum class OpenResult {
        Opened,
        Missing,   // nothing there, or a folder on the way is missing
        InUse,     // another program has it open for writing or without sharing
        Link,      // a junction or symbolic link, on the file or a folder on its way
        NotAFile,  // a folder
        Failed,
    };
    // Opens path for reading and for a move or delete; others may read it
    // meanwhile, not change it.
    OpenResult Open(const std::string& path);
    // Opens a file another program holds open for writing, for reading
    // only: its content can still be copied and checked, not moved.
    OpenResult OpenInUse(const std::string& path);
    const std::string& Path() const { return path_; }

    // The content's MD5 read through the handle; empty when unreadable.
    std::string Md5();
    // The whole content, when it is no longer than limit.
    bool ReadAll(size_t limit, std::string& content);

    enum class MoveResult { Moved, OtherVolume, Exists, Failed };
    // Renames the open file to target, never over a file that is there.
    MoveResult RenameTo(const std::string& target);
    // Writes a copy of the content to target, a new file (never over one
    // that is there); false, with nothing left behind, when it cannot.
    bool CopyTo(const std::string& target);
    // Deletes the open file when the handle closes; false when the system
    // refuses (a running program's image).
    bool DeleteOnClose();
    // Has the system delete this very file when it next starts, for a file
    // that cannot go now (another program has it open, or it is a running
    // image). The system is told a path, not a handle, so it is told only
    // while the path still names the file held here: on the NT family
    // another program may rename a held file away and put another in its
    // place. False, with nothing scheduled, when it does not, or when the
    // system refuses.
    bool DeleteAtNextRestart();
    void Close() { handle_.reset(); }

private:
    OpenResult OpenWith(const std::string& path, bool inUse);
    UniqueHandle handle_;
    std::string path_;
    bool native_ = false;    // moved and deleted through the handle
    bool readOnly_ = false;  // opened in use: copied, never moved or deleted
};

// Whether path, or any folder on its way from the drive's root, is a
// junction or symbolic link. Always false on Windows 98, which has none.
bool IsReachedThroughLink(const std::string& path);

// Has the system delete path when it next starts: MoveFileEx on the NT
// family, WININIT.INI's [rename] section on Windows 98.
bool DeleteAtNextRestart(const std::string& path);

}  // namespace tw
