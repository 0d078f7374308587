// Win32 bodies of FileIo.h.
#include "base/FileIo.h"

#include "base/Failure.h"
#include "base/ErrorText.h"
#include "sys/FileSize.h"
#include "sys/Handle.h"
#include "sys/OptionalEntry.h"
#include "sys/PathFile.h"

#include <windows.h>

namespace tw {

namespace {

UniqueHandle OpenForReading(const std::string& path) {
    return UniqueHandle(PathCreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN));
}

bool WriteAll(HANDLE file, std::string_view data) {
    while (!data.empty()) {
        const DWORD chunk = data.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
        data.remove_prefix(written);
    }
    return true;
}

}  // namespace

ByteBuffer ReadFileBuffer(const std::string& path) {
    UniqueHandle file = OpenForReading(path);
    if (!file)
        throw Failure("Cannot open file \"" + path + "\". " + SystemErrorText(GetLastError()));
    unsigned long long size = 0;
    if (!SizeOfOpenFile(file.get(), size)) throw Failure(InOutErrorText(GetLastError()));
    if (size > std::string().max_size()) throw Failure(InOutErrorText(ERROR_NOT_ENOUGH_MEMORY));
    const size_t length = static_cast<size_t>(size);
    ByteBuffer data{std::unique_ptr<char[]>(new char[length ? length : 1]), 0};
    while (data.size < length) {
        const size_t left = length - data.size;
        const DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(file.get(), data.data() + data.size, chunk, &got, nullptr))
            throw Failure(InOutErrorText(GetLastError()));
        if (got == 0) break;  // the file shrank while we read it
        data.size += got;
    }
    return data;
}

void WriteFileBytes(const std::string& path, std::string_view data) {
    UniqueHandle file(PathCreateFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    if (!file)
        throw Failure("Cannot create file \"" + path + "\". " + SystemErrorText(GetLastError()));
    if (!WriteAll(file.get(), data)) throw Failure(InOutErrorText(GetLastError()));
}

void ReplaceFileBytes(const std::string& path, std::string_view data) {
    const auto cannotCreate = [&](DWORD err) {
        return Failure("Cannot create file \"" + path + "\". " + SystemErrorText(err));
    };
    const std::string temp = StagingPathOf(path);
    DWORD err = 0;
    {
        UniqueHandle file(PathCreateFile(temp, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
        if (!file) {
            err = GetLastError();
            PathDeleteFile(temp);
            throw cannotCreate(err);
        }
        if (!WriteAll(file.get(), data) || !FlushFileBuffers(file.get())) err = GetLastError();
    }
    if (err) {
        PathDeleteFile(temp);
        throw Failure(InOutErrorText(err));
    }
    if (!MoveReplacing(temp, path)) {
        err = GetLastError();
        PathDeleteFile(temp);
        throw cannotCreate(err);
    }
}

void RemoveStaleStaging(const std::string& path) { PathDeleteFile(StagingPathOf(path)); }

bool MoveReplacing(const std::string& from, const std::string& to) {
    // A read-only target is refused here, as it would be by an ordinary
    // write: the user's attribute says the file is not to be changed.
    const DWORD attrs = PathAttributes(to);
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (PathMoveFileEx(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
    return MoveReplacingByRenames(from, to);
}

// The Windows 95 family has no MoveFileEx: the old file steps aside under
// a fixed name, the new one takes its place, and the old copy goes. A kill
// between the first two renames leaves no file under the name but both
// whole beside it; RecoverReplacedFile, run at the next start before
// anything reads the file, puts the old one back. A kill after the second
// leaves the new file in place and a stale copy, which it removes.
bool MoveReplacingByRenames(const std::string& from, const std::string& to) {
    RecoverReplacedFile(to);
    if (PathAttributes(to) == INVALID_FILE_ATTRIBUTES) return PathMoveFile(from, to);
    const std::string old = OldCopyName(to);
    if (!PathMoveFile(to, old)) return false;
    if (!PathMoveFile(from, to)) {
        const DWORD error = GetLastError();
        PathMoveFile(old, to);
        SetLastError(error);
        return false;
    }
    PathDeleteFile(old);  // if it stays, the next recovery removes it
    return true;
}

std::string OldCopyName(const std::string& path) { return path + ".old~"; }

void RecoverReplacedFile(const std::string& path) {
    const std::string old = OldCopyName(path);
    if (PathAttributes(old) == INVALID_FILE_ATTRIBUTES) return;
    if (PathAttributes(path) == INVALID_FILE_ATTRIBUTES)
        PathMoveFile(old, path);
    else
        PathDeleteFile(old);
}

bool IsReadOnlyFile(const std::string& path) {
    const DWORD attrs = PathAttributes(path);
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY) &&
           (attrs & FILE_ATTRIBUTE_READONLY);
}

bool IsFile(const std::string& path) {
    const DWORD attrs = PathAttributes(path);
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

long long FileSizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!PathAttributesEx(path, data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool RemoveFile(const std::string& path) { return PathDeleteFile(path); }

std::string InOutErrorText(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "File not found";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return "File access denied";
        default: return "I/O error " + std::to_string(code);
    }
}

InputFile::InputFile(const std::string& path) : handle_(nullptr) {
    UniqueHandle file = OpenForReading(path);
    if (!file) throw Failure(InOutErrorText(GetLastError()));
    handle_ = file.release();
}

InputFile::~InputFile() { CloseHandle(static_cast<HANDLE>(handle_)); }

size_t InputFile::Read(char* buffer, size_t count) {
    DWORD got = 0;
    const DWORD want = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
    if (!ReadFile(static_cast<HANDLE>(handle_), buffer, want, &got, nullptr))
        throw Failure(InOutErrorText(GetLastError()));
    return got;
}

TFolderLock::TFolderLock(const std::string& folder) {
    // A named mutex: the system frees it when its holder dies (the wait
    // then reads WAIT_ABANDONED, and the files are as a kill leaves them,
    // which their own recovery settles). Object names take no backslash.
    std::string name = "Tarnwick.Folder.";
    for (const char c : folder) name += c == '\\' ? '/' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
    handle_ = CreateMutexA(nullptr, FALSE, name.c_str());
    if (handle_ && WaitForSingleObject(handle_, INFINITE) == WAIT_FAILED) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

TFolderLock::~TFolderLock() {
    if (!handle_) return;
    ReleaseMutex(handle_);
    CloseHandle(handle_);
}

}  // namespace tw
