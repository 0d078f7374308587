#include "win/OpenedFile.h"

#include "base/FileIo.h"
#include "base/Text.h"
#include "sys/CryptoApi.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"
#include "sys/LongPath.h"
#include "sys/PathFile.h"
#include "sys/WideEntry.h"

#include <algorithm>
#include <cstddef>

#include <vector>

namespace tw {

namespace {

// The native calls, as ntdll.dll has exported them since Windows NT 3.51.
struct IoStatus {
    union {
        LONG Status;
        void* Pointer;
    };
    ULONG_PTR Information;
};
using NtSetInformationFileFn = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
constexpr int kFileRenameInformation = 10;
constexpr int kFileDispositionInformation = 13;
constexpr LONG kStatusNotSameDevice = static_cast<LONG>(0xC00000D4);
constexpr LONG kStatusObjectNameCollision = static_cast<LONG>(0xC0000035);

NtSetInformationFileFn NativeSetInformation() {
    static const NtSetInformationFileFn entry =
        OptionalEntry<NtSetInformationFileFn>("ntdll.dll", "NtSetInformationFile");
    return entry;
}

constexpr DWORD kOpenReparsePoint = 0x00200000;  // FILE_FLAG_OPEN_REPARSE_POINT
constexpr DWORD kReparsePointAttribute = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT

// The target in the native form the rename through a handle takes.
std::wstring NativePath(const std::string& path) {
    const std::wstring wide = PathsAreUtf8() ? WideOfUtf8(path) : WideOfAnsi(path);
    if (wide.size() >= 2 && wide[0] == L'\\' && wide[1] == L'\\') return L"\\??\\UNC\\" + wide.substr(2);
    return L"\\??\\" + wide;
}

bool Rewind(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }

}  // namespace

bool IsReachedThroughLink(const std::string& path) {
    if (!IsNtFamily()) return false;
    // Every prefix that ends before a backslash, after the drive or share.
    for (size_t cut = path.find('\\', 3); ; cut = path.find('\\', cut + 1)) {
        const std::string part = cut == std::string::npos ? path : path.substr(0, cut);
        const DWORD attrs = PathAttributes(part);
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & kReparsePointAttribute)) return true;
        if (cut == std::string::npos) return false;
    }
}

TOpenedFile::OpenResult TOpenedFile::Open(const std::string& path) { return OpenWith(path, false); }

TOpenedFile::OpenResult TOpenedFile::OpenInUse(const std::string& path) { return OpenWith(path, true); }

TOpenedFile::OpenResult TOpenedFile::OpenWith(const std::string& path, bool inUse) {
    handle_.reset();
    path_ = path;
    readOnly_ = inUse;
    native_ = !inUse && IsNtFamily() && NativeSetInformation() != nullptr;
    if (IsReachedThroughLink(path)) return OpenResult::Link;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (IsNtFamily() ? kOpenReparsePoint : 0);
    const DWORD access = GENERIC_READ | (native_ ? DELETE : 0);
    // Others may read and, on the NT family, rename or delete: what this
    // handle holds stays the file that was checked. Nobody may write,
    // unless the file is open for writing already (then it is only read).
    const DWORD share = FILE_SHARE_READ | (IsNtFamily() ? FILE_SHARE_DELETE : 0) | (inUse ? FILE_SHARE_WRITE : 0);
    handle_.reset(PathCreateFile(path, access, share, OPEN_EXISTING, flags));
    if (!handle_) {
        switch (GetLastError()) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND: return OpenResult::Missing;
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION: return OpenResult::InUse;
            case ERROR_ACCESS_DENIED:
                return (PathAttributes(path) & FILE_ATTRIBUTE_DIRECTORY) ? OpenResult::NotAFile
                                                                             : OpenResult::Failed;
            default: return OpenResult::Failed;
        }
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle_.get(), &info)) {
        handle_.reset();
        return OpenResult::Failed;
    }
    if (info.dwFileAttributes & kReparsePointAttribute) {
        handle_.reset();
        return OpenResult::Link;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        handle_.reset();
        return OpenResult::NotAFile;
    }
    // A link put on the way after the first look, before the open.
    if (IsReachedThroughLink(path)) {
        handle_.reset();
        return OpenResult::Link;
    }
    return OpenResult::Opened;
}

std::string TOpenedFile::Md5() {
    return handle_ && Rewind(handle_.get()) ? HexOf(Md5OfOpenFile(handle_.get())) : std::string();
}

bool TOpenedFile::ReadAll(size_t limit, std::string& content) {
    if (!handle_ || !Rewind(handle_.get())) return false;
    std::string out;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(handle_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) return false;
        if (n == 0) break;
        if (out.size() + n > limit) return false;
        out.append(buffer.data(), n);
    }
    content = std::move(out);
    return true;
}

TOpenedFile::MoveResult TOpenedFile::RenameTo(const std::string& target) {
    if (!handle_ || readOnly_) return MoveResult::Failed;
    if (PathAttributes(target) != INVALID_FILE_ATTRIBUTES) return MoveResult::Exists;
    if (!native_) {
        // Windows 98: no links, no rename through a handle; the checked
        // file is let go and moved by its name at once.
        handle_.reset();
        if (PathMoveFile(path_, target)) return MoveResult::Moved;
        return GetLastError() == ERROR_NOT_SAME_DEVICE ? MoveResult::OtherVolume : MoveResult::Failed;
    }
    // FILE_RENAME_INFORMATION, with the target in the native form.
    struct RenameInfo {
        BOOLEAN ReplaceIfExists;
        HANDLE RootDirectory;
        ULONG FileNameLength;
        WCHAR FileName[1];
    };
    const std::wstring name = NativePath(target);
    std::vector<BYTE> buffer(offsetof(RenameInfo, FileName) + (name.size() + 1) * sizeof(wchar_t));
    auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    IoStatus status{};
    const LONG result = NativeSetInformation()(handle_.get(), &status, info, static_cast<ULONG>(buffer.size()),
                                               kFileRenameInformation);
    if (result == 0) {
        path_ = target;
        return MoveResult::Moved;
    }
    if (result == kStatusNotSameDevice) return MoveResult::OtherVolume;
    if (result == kStatusObjectNameCollision) return MoveResult::Exists;
    return MoveResult::Failed;
}

bool TOpenedFile::CopyTo(const std::string& target) {
    if (!handle_ || !Rewind(handle_.get())) return false;
    UniqueHandle out(PathCreateFile(target, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    if (!out) return false;
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    for (;;) {
        DWORD n = 0, written = 0;
        if (!ReadFile(handle_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!WriteFile(out.get(), buffer.data(), n, &written, nullptr) || written != n) {
            ok = false;
            break;
        }
    }
    ok = ok && FlushFileBuffers(out.get());
    out.reset();
    if (!ok) PathDeleteFile(target);
    return ok;
}

bool TOpenedFile::DeleteOnClose() {
    if (!handle_ || readOnly_) return false;
    if (!native_) {
        handle_.reset();
        return PathDeleteFile(path_);
    }
    BOOLEAN deleteFile = TRUE;
    IoStatus status{};
    if (NativeSetInformation()(handle_.get(), &status, &deleteFile, sizeof deleteFile, kFileDispositionInformation) != 0)
        return false;
    handle_.reset();
    return true;
}

bool TOpenedFile::DeleteAtNextRestart() {
    if (!handle_) return false;
    if (IsNtFamily()) {
        // The file at the path now, not followed through a link, against
        // the one this handle holds.
        const UniqueHandle there(PathCreateFile(path_, FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                OPEN_EXISTING, kOpenReparsePoint));
        BY_HANDLE_FILE_INFORMATION held{}, now{};
        if (!there || !GetFileInformationByHandle(handle_.get(), &held) ||
            !GetFileInformationByHandle(there.get(), &now) ||
            held.dwVolumeSerialNumber != now.dwVolumeSerialNumber || held.nFileIndexHigh != now.nFileIndexHigh ||
            held.nFileIndexLow != now.nFileIndexLow)
            return false;
    }
    // Windows 98 lets nobody rename a file that is open.
    return tw::DeleteAtNextRestart(path_);
}

bool DeleteAtNextRestart(const std::string& path) {
    if (IsNtFamily()) {
        using MoveFileExFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
        static const MoveFileExFn moveFileEx = path_detail::Kernel<MoveFileExFn>("MoveFileExW");
        return moveFileEx && moveFileEx(SystemPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    // Windows 98 reads WININIT.INI before it starts: "NUL=path" deletes the
    // file, named in its short form as the real-mode startup knows names.
    char shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    if (n == 0 || n >= sizeof shortPath) return false;
    char windows[MAX_PATH];
    const UINT w = GetWindowsDirectoryA(windows, sizeof windows);
    if (w == 0 || w >= sizeof windows) return false;
    const std::string ini = std::string(windows) + "\\WININIT.INI";
    // The section allows the same key many times; the profile functions
    // would replace an earlier NUL= line, so the line is appended by hand.
    std::string text;
    try {
        if (IsFile(ini)) text = ReadFileBytes(ini);
    } catch (const std::exception&) {
        return false;
    }
    const std::string line = std::string("NUL=") + shortPath + "\r\n";
    const size_t section = text.find("[rename]");
    if (section == std::string::npos) {
        if (!text.empty() && text.back() != '\n') text += "\r\n";
        text += "[rename]\r\n" + line;
    } else {
        const size_t after = text.find('\n', section);
        text.insert(after == std::string::npos ? text.size() : after + 1, line);
    }
    return ReplaceFileContents(ini, text);
}

}  // namespace tw
