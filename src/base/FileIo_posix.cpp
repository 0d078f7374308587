// POSIX bodies of FileIo.h, for the native build (tests, fuzzers, the
// signature tool on Linux).
#include "base/FileIo.h"

#include "base/ErrorText.h"
#include "base/Failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

std::string SystemText(int err) { return SystemErrorText(static_cast<unsigned long>(err)); }

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw Failure("Cannot open file \"" + path + "\". " + SystemText(errno));
    std::string data;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw Failure(InOutErrorText(static_cast<unsigned long>(err)));
        }
        if (n == 0) break;
        data.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

void WriteFileBytes(const std::string& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw Failure("Cannot create file \"" + path + "\". " + SystemText(errno));
    const bool ok = WriteAll(fd, data);
    const int err = errno;
    ::close(fd);
    if (!ok) throw Failure(InOutErrorText(static_cast<unsigned long>(err)));
}

bool ReplaceFileContents(const std::string& path, std::string_view data) {
    const std::string temp = StagingPathOf(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

void RemoveStaleStaging(const std::string& path) { ::unlink(StagingPathOf(path).c_str()); }

bool MoveReplacing(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

long long FileSizeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string InOutErrorText(unsigned long code) {
    switch (code) {
        case ENOENT: return "File not found";
        case EACCES: return "File access denied";
        default: return "I/O error " + std::to_string(code);
    }
}

InputFile::InputFile(const std::string& path) : handle_(nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw Failure(InOutErrorText(static_cast<unsigned long>(errno)));
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw Failure(InOutErrorText(EACCES));
    }
    handle_ = reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1);
}

InputFile::~InputFile() {
    if (handle_) ::close(static_cast<int>(reinterpret_cast<intptr_t>(handle_) - 1));
}

size_t InputFile::Read(char* buffer, size_t count) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(handle_) - 1);
    for (;;) {
        const ssize_t n = ::read(fd, buffer, count);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) throw Failure(InOutErrorText(static_cast<unsigned long>(errno)));
    }
}

}  // namespace tw
