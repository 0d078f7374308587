// Win32 bodies of FileIo.h.
#include "base/FileIo.h"

#include "base/Failure.h"
#include "base/ErrorText.h"
#include "win/Handle.h"

#include <windows.h>

namespace tw {

namespace {

UniqueHandle OpenForReading(const std::string& path) {
    return UniqueHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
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

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

ByteBuffer ReadFileBuffer(const std::string& path) {
    UniqueHandle file = OpenForReading(path);
    if (!file)
        throw Failure("Cannot open file \"" + path + "\". " + SystemErrorText(GetLastError()));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) throw Failure(InOutErrorText(GetLastError()));
    if (static_cast<unsigned long long>(size.QuadPart) > std::string().max_size())
        throw Failure(InOutErrorText(ERROR_NOT_ENOUGH_MEMORY));
    const size_t length = static_cast<size_t>(size.QuadPart);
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
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw Failure("Cannot create file \"" + path + "\". " + SystemErrorText(GetLastError()));
    if (!WriteAll(file.get(), data)) throw Failure(InOutErrorText(GetLastError()));
}

void ReplaceFileBytes(const std::string& path, std::string_view data) {
    const auto cannotCreate = [&](DWORD err) {
        return Failure("Cannot create file \"" + path + "\". " + SystemErrorText(err));
    };
    char temp[MAX_PATH];
    if (!GetTempFileNameA(FolderOf(path).c_str(), "tw", 0, temp)) throw cannotCreate(GetLastError());
    DWORD err = 0;
    {
        UniqueHandle file(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            err = GetLastError();
            DeleteFileA(temp);
            throw cannotCreate(err);
        }
        if (!WriteAll(file.get(), data) || !FlushFileBuffers(file.get())) err = GetLastError();
    }
    if (err) {
        DeleteFileA(temp);
        throw Failure(InOutErrorText(err));
    }
    if (!MoveReplacing(temp, path)) {
        err = GetLastError();
        DeleteFileA(temp);
        throw cannotCreate(err);
    }
}

bool MoveReplacing(const std::string& from, const std::string& to) {
    // A read-only target is refused here, as it would be by an ordinary
    // write: the user's attribute says the file is not to be changed.
    const DWORD attrs = GetFileAttributesA(to.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool IsFile(const std::string& path) {
    const DWORD attrs = GetFileAttributesA(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

long long FileSizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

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

}  // namespace tw
