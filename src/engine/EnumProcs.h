#pragma once
// Snapshots of the running processes, and ending a process. On the NT
// family the process status library is used, elsewhere the ToolHelp32
// functions; both end in the same objects. A snapshot is taken for one
// operation and freed right after: nothing keeps one.
//
// Only the image's name and folder and whether a process has modules are
// used, so a snapshot reads no module's name but the first one (the image
// itself), and each process is opened once. A process that cannot be
// opened even for a query (it has ended, or is not ours to see) is left
// out; one that can be queried but not read fails the snapshot with
// "Bad Process ID". A system that lists no processes gives an empty
// snapshot.

#include "sys/Handle.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class TModule {
public:
    TModule() = default;
    explicit TModule(const std::string& fullPath);
    std::string Name;  // without folder
    std::string Path;  // the folder, with its backslash
};

class TProcess {
public:
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    // Nothing when the process cannot be opened for a query; throws
    // "Bad Process ID" when it can be queried but not read.
    static std::unique_ptr<TProcess> FromId(DWORD id);
    static std::unique_ptr<TProcess> FromToolHelpRecord(DWORD id, const char* exeFile);

    // Counts the modules anew, and reads the first one. The ToolHelp path
    // reads the first module record only, so its count is 0 or 1.
    void LoadModules();
    size_t ModuleCount() const { return moduleCount_; }
    // Ends the process with exit code 0; false when it cannot be opened
    // for that or the system refuses.
    bool Terminate() const;
    std::string FullPath() const { return Path + Name; }

    UniqueHandle Handle;  // opened for query and memory read
    DWORD ProcessID = 0;
    TModule FirstModule;  // the image, on both families; empty when unreadable
    std::string Name;
    std::string Path;

private:
    TProcess() = default;
    bool Open();
    size_t moduleCount_ = 0;
};

class TProcessList {
public:
    TProcessList() { Refresh(); }
    void Refresh();
    int Count() const { return static_cast<int>(processes_.size()); }
    // Nothing for an index outside 0 .. Count - 1.
    TProcess* Items(int index) const;

private:
    void RefreshPsapi();
    void RefreshToolHelp();
    std::vector<std::unique_ptr<TProcess>> processes_;
};

bool LoadPsapi();     // throws "Error Loading PSAPI.DLL, <system text>"
bool LoadToolHelp();
bool CanQueryProcess(DWORD id);
// Ends the process with exit code 0, opening it anew for that; false when
// it cannot be opened, has ended already or the system refuses.
bool TerminateProcessById(DWORD id);

// The platform family the snapshots follow: VER_PLATFORM_WIN32_NT (2) uses
// the process status library. Read from the system unless a test chose.
DWORD ProcessPlatform();
void ChooseProcessPlatform(std::optional<DWORD> platform);

}  // namespace tw
