#pragma once
// The folder walker: every file below Directory, depth first in the order
// the file system lists each folder, handed to OnFileFound; OnEnd once when
// the walk has finished or was stopped.
//
// Re-entrancy: OnFileFound lets the window process messages, so its owner
// may be stopped in the middle of a walk; the walk asks Stopped before
// each folder and each entry and unwinds. OnEnd may start the next Walk from
// inside this one (a complete scan walks its folders so).

#include <functional>
#include <string>
#include <vector>

namespace tw {

class TRecurseDir {
public:
    std::string Directory;
    std::string Mask = "*.*";
    bool RecurseSubDirs = true;
    // Folders the walk does not enter below Directory: other names for a
    // folder it reaches by its own name (a 32-bit program's System32 on
    // 64-bit Windows shows SysWOW64's files), which would give each of
    // their files twice. Full paths, without a trailing backslash.
    std::vector<std::string> Aliases;
    // Folders walked already on their own (a complete scan walks Program
    // Files before the drive it lies on): the walk does not enter them
    // again. Full paths, without a trailing backslash; compared as the
    // file system compares ASCII names, without regard to case.
    std::vector<std::string> Walked;
    // The owner's stop: once it answers true the walk does nothing more.
    // Not set: the walk runs to its end.
    std::function<bool()> Stopped;

    std::function<void(const std::string& path)> OnFileFound;
    std::function<void()> OnEnd;
    std::function<void(const std::string& folder)> OnDirFound;
    // A folder that could not be listed (access denied, or gone since its
    // parent was listed).
    std::function<void(const std::string& folder)> OnNotWalked;

    // Walks Directory, then raises OnEnd, also when stopped.
    void Walk();

private:
    void WalkFolder(const std::string& folder);
    bool Skips(const std::string& folder) const;
};

}  // namespace tw
