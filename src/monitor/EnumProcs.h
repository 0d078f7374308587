#pragma once
// Snapshots of the running processes and their modules, and ending a
// process. On the NT family the process status library is used, elsewhere
// the ToolHelp32 functions; both end in the same objects. A snapshot is
// taken for one operation and freed right after: nothing keeps one.
//
// A process that ends while a snapshot is taken, or one that can be asked
// about but not read, is left out of the snapshot rather than failing it:
// programs end all the time, and one of them must not abort a scan, a
// monitor pass or a repair. "Bad Process ID" is kept for a snapshot that
// cannot list anything at all.

#include "win/Handle.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class TModule {
public:
    explicit TModule(const std::string& fullPath);
    std::string Name;  // without folder
    std::string Path;  // the folder, with its backslash
};

class TProcess {
public:
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    // Nothing when the process cannot be opened for query and memory read.
    static std::unique_ptr<TProcess> FromId(DWORD id);
    static std::unique_ptr<TProcess> FromToolHelpRecord(DWORD id, const char* exeFile);

    void LoadModules();
    size_t ModuleCount() const { return Modules.size(); }
    // Ends the process with exit code 0; false when it cannot be opened
    // for that or the system refuses.
    bool Terminate() const;
    std::string FullPath() const { return Path + Name; }

    UniqueHandle Handle;  // opened for query and memory read
    DWORD ProcessID = 0;
    std::vector<TModule> Modules;
    std::string Name;
    std::string Path;

private:
    TProcess() = default;
    bool Open();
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
