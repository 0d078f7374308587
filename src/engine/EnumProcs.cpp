#include "engine/EnumProcs.h"

#include "base/Failure.h"
#include "base/Text.h"
#include "base/ErrorText.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"
#include "win/Wow64.h"

#include <tlhelp32.h>

#include <algorithm>

namespace tw {

namespace {

// The entry points, reached by name: the process status library is not
// part of every system this program runs on.
using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
using GetModuleBaseNameFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
using GetModuleFileNameExFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
using GetModuleFileNameExWFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPWSTR, DWORD);
using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using Process32Fn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);
using Module32Fn = BOOL(WINAPI*)(HANDLE, MODULEENTRY32*);

HMODULE g_psapi = nullptr;
EnumProcessesFn g_enumProcesses = nullptr;
EnumProcessModulesFn g_enumProcessModules = nullptr;
GetModuleBaseNameFn g_getModuleBaseName = nullptr;
GetModuleFileNameExFn g_getModuleFileNameEx = nullptr;
GetModuleFileNameExWFn g_getModuleFileNameExW = nullptr;

CreateSnapshotFn g_createSnapshot = nullptr;
Process32Fn g_process32First = nullptr, g_process32Next = nullptr;
Module32Fn g_module32First = nullptr, g_module32Next = nullptr;

std::optional<DWORD> g_chosenPlatform;

constexpr DWORD kMaxProcesses = 1025;
constexpr DWORD kMaxModules = 1025;
constexpr DWORD kPathBuffer = 262;

// Splits a full path, in the program's form, after its last backslash or
// colon.
void SplitPath(const std::string& full, std::string& path, std::string& name) {
    const size_t cut = full.find_last_of("\\:");
    path = cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
    name = cut == std::string::npos ? full : full.substr(cut + 1);
}

}  // namespace

DWORD ProcessPlatform() {
    if (g_chosenPlatform) return *g_chosenPlatform;
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    return info.dwPlatformId;
}

void ChooseProcessPlatform(std::optional<DWORD> platform) { g_chosenPlatform = platform; }

bool LoadPsapi() {
    if (!g_psapi) {
        g_psapi = LoadLibraryA("PSAPI.dll");
        if (!g_psapi) throw Failure("Error Loading PSAPI.DLL, " + SystemErrorText(GetLastError()));
        g_enumProcesses = SystemEntry<EnumProcessesFn>(g_psapi, "EnumProcesses");
        g_enumProcessModules = SystemEntry<EnumProcessModulesFn>(g_psapi, "EnumProcessModules");
        g_getModuleBaseName = SystemEntry<GetModuleBaseNameFn>(g_psapi, "GetModuleBaseNameA");
        g_getModuleFileNameEx = SystemEntry<GetModuleFileNameExFn>(g_psapi, "GetModuleFileNameExA");
        g_getModuleFileNameExW = SystemEntry<GetModuleFileNameExWFn>(g_psapi, "GetModuleFileNameExW");
    }
    return g_enumProcesses && g_enumProcessModules && g_getModuleBaseName && g_getModuleFileNameEx;
}

bool LoadToolHelp() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return false;
    g_createSnapshot = SystemEntry<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
    g_process32First = SystemEntry<Process32Fn>(kernel, "Process32First");
    g_process32Next = SystemEntry<Process32Fn>(kernel, "Process32Next");
    g_module32First = SystemEntry<Module32Fn>(kernel, "Module32First");
    g_module32Next = SystemEntry<Module32Fn>(kernel, "Module32Next");
    return g_createSnapshot && g_process32First && g_process32Next && g_module32First && g_module32Next;
}

bool CanQueryProcess(DWORD id) {
    return UniqueHandle(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id)).valid();
}

bool TerminateProcessById(DWORD id) {
    const UniqueHandle h(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    // A process that has ended already is not ended by us, though some
    // systems accept the request for it.
    return h && WaitForSingleObject(h.get(), 0) == WAIT_TIMEOUT && TerminateProcess(h.get(), 0) != FALSE;
}

namespace {

// The image's full path in the program's form. The ANSI answer of the
// process functions has question marks for a folder outside the code page,
// which can be neither opened nor ended by path, and stops at the old
// limit; the NT family asks in Unicode, in a buffer as long as a path can
// be, and a long path's \\?\ form is put back as the program writes paths.
std::string ImagePath(HANDLE process, HMODULE module) {
    if (g_getModuleFileNameExW && PathsAreUtf8()) {
        // Most images fit the old limit: a longer buffer only when the
        // answer fills this one (a call that cuts may or may not count the
        // terminator).
        wchar_t small[kPathBuffer];
        std::wstring large;
        wchar_t* buffer = small;
        DWORD size = kPathBuffer;
        DWORD n = g_getModuleFileNameExW(process, module, buffer, size);
        if (n + 1 >= size) {
            large.assign(32768, L'\0');
            buffer = &large[0];
            size = static_cast<DWORD>(large.size());
            n = g_getModuleFileNameExW(process, module, buffer, size);
        }
        if (n == 0 || n + 1 >= size) return {};
        std::wstring image(buffer, n);
        if (image.compare(0, 8, L"\\\\?\\UNC\\") == 0)
            image = L"\\\\" + image.substr(8);
        else if (image.compare(0, 4, L"\\\\?\\") == 0)
            image = image.substr(4);
        return PathOfWide(image.c_str(), static_cast<int>(image.size()));
    }
    char path[kPathBuffer];
    const DWORD n = g_getModuleFileNameEx(process, module, path, kPathBuffer);
    return n > 0 && n < kPathBuffer ? PathOfAnsi(std::string(path, n)) : std::string();
}

}  // namespace

// ---- TModule, TProcess

TModule::TModule(const std::string& fullPath) { SplitPath(fullPath, Path, Name); }

bool TProcess::Open() {
    Handle.reset(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ProcessID));
    if (Handle.valid()) return true;
    // Asked only now, so each process listed is opened once. One that has
    // ended in the meantime cannot be queried either and is left out.
    if (CanQueryProcess(ProcessID)) throw Failure("Bad Process ID");
    return false;
}

std::unique_ptr<TProcess> TProcess::FromId(DWORD id) {
    std::unique_ptr<TProcess> p(new TProcess);
    p->ProcessID = id;
    if (!p->Open()) return nullptr;
    p->LoadModules();
    p->Path = p->FirstModule.Path;
    p->Name = p->FirstModule.Name;
    return p;
}

std::unique_ptr<TProcess> TProcess::FromToolHelpRecord(DWORD id, const char* exeFile) {
    std::unique_ptr<TProcess> p(new TProcess);
    p->ProcessID = id;
    SplitPath(PathOfAnsi(exeFile), p->Path, p->Name);
    if (!p->Open()) return nullptr;
    p->LoadModules();
    // The NT family gives the record only the image's name; its folder is
    // that of the first module, the image itself.
    if (p->Path.empty() && p->moduleCount_ > 0 && CompareKeys(p->FirstModule.Name, p->Name) == 0)
        p->Path = p->FirstModule.Path;
    return p;
}

void TProcess::LoadModules() {
    moduleCount_ = 0;
    FirstModule = TModule();
    if (ProcessPlatform() == VER_PLATFORM_WIN32_NT) {
        // A buffer of one handle: the call still says how many there are.
        HMODULE first = nullptr;
        DWORD bytes = 0;
        if (!g_enumProcessModules(Handle.get(), &first, sizeof first, &bytes) || bytes == 0) {
            // A 64-bit process, seen from this 32-bit program on 64-bit
            // Windows: its modules cannot be listed from here, but the
            // system names its image, which is all the program asks.
            const std::string image = ImageOfWiderProcess(Handle.get());
            if (!image.empty()) {
                moduleCount_ = 1;
                FirstModule = TModule(image);
            }
            return;
        }
        moduleCount_ = std::min<size_t>(bytes / sizeof(HMODULE), kMaxModules);
        const std::string image = ImagePath(Handle.get(), first);
        if (!image.empty()) FirstModule = TModule(image);
        return;
    }
    if (!LoadToolHelp()) return;
    UniqueHandle snap(g_createSnapshot(TH32CS_SNAPMODULE, ProcessID));
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    if (snap.valid() && g_module32First(snap.get(), &entry)) {
        moduleCount_ = 1;
        FirstModule = TModule(PathOfAnsi(entry.szExePath));
    } else if (const std::string image = ImageOfWiderProcess(Handle.get()); !image.empty()) {
        // As above: a snapshot of a 64-bit process's modules fails here.
        moduleCount_ = 1;
        FirstModule = TModule(image);
    }
}

bool TProcess::Terminate() const { return TerminateProcessById(ProcessID); }

// ---- TProcessList

TProcess* TProcessList::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return processes_[static_cast<size_t>(index)].get();
}

void TProcessList::Refresh() {
    while (!processes_.empty()) processes_.pop_back();  // last to first
    if (ProcessPlatform() == VER_PLATFORM_WIN32_NT)
        RefreshPsapi();
    else
        RefreshToolHelp();
}

void TProcessList::RefreshPsapi() {
    if (!LoadPsapi()) return;
    std::vector<DWORD> ids(kMaxProcesses);
    DWORD bytes = 0;
    if (!g_enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return;
    const size_t count = std::min<size_t>(bytes / sizeof(DWORD), ids.size());
    for (size_t i = 0; i < count; ++i)
        if (auto p = TProcess::FromId(ids[i])) processes_.push_back(std::move(p));
}

void TProcessList::RefreshToolHelp() {
    if (!LoadToolHelp()) return;
    UniqueHandle snap(g_createSnapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap.valid()) return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = g_process32First(snap.get(), &entry); ok; ok = g_process32Next(snap.get(), &entry))
        if (auto p = TProcess::FromToolHelpRecord(entry.th32ProcessID, entry.szExeFile))
            processes_.push_back(std::move(p));
}

}  // namespace tw
