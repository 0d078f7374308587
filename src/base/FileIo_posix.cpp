// POSIX bodies of FileIo.h, for the native build (tests, fuzzers, the
// signature tool on Linux).
#include "base/FileIo.h"

#include "base/ErrorText.h"
#include "base/Failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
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

ByteBuffer ReadFileBuffer(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw Failure("Cannot open file \"" + path + "\". " + SystemText(errno));
    struct stat st {};  // no length when fstat fails: read to the end
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw Failure("Cannot open file \"" + path + "\". " + SystemText(EISDIR));
    }
    // A file larger than the address space is refused whole, as the Win32
    // body does, not cut to a wrong length and read in part.
    if (static_cast<unsigned long long>(st.st_size) > std::numeric_limits<size_t>::max()) {
        ::close(fd);
        throw Failure(InOutErrorText(ENOMEM));
    }
    // Sized once from the file's length; a file that grows meanwhile (or
    // tells no length, as a pipe) is still read to its end.
    size_t capacity = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    ByteBuffer data{std::unique_ptr<char[]>(new char[capacity ? capacity : 1]), 0};
    char block[4096];
    for (;;) {
        // Past the expected length, a small block asks whether more comes.
        const bool inPlace = data.size < capacity;
        char* at = inPlace ? data.data() + data.size : block;
        const ssize_t n = ::read(fd, at, inPlace ? capacity - data.size : sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw Failure(InOutErrorText(static_cast<unsigned long>(err)));
        }
        if (n == 0) break;
        if (!inPlace) {
            capacity = capacity * 2 + sizeof block;
            std::unique_ptr<char[]> larger(new char[capacity]);
            std::memcpy(larger.get(), data.data(), data.size);
            std::memcpy(larger.get() + data.size, block, static_cast<size_t>(n));
            data.bytes = std::move(larger);
        }
        data.size += static_cast<size_t>(n);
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

void ReplaceFileBytes(const std::string& path, std::string_view data) {
    const auto cannotCreate = [&](int err) {
        return Failure("Cannot create file \"" + path + "\". " + SystemText(err));
    };
    const std::string temp = StagingPathOf(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw cannotCreate(errno);
    // The new file takes the old one's permissions, or those a new file
    // would have had.
    struct stat st;
    ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw Failure(InOutErrorText(static_cast<unsigned long>(err)));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        throw cannotCreate(err);
    }
}

void RemoveStaleStaging(const std::string& path) { ::unlink(StagingPathOf(path).c_str()); }

bool MoveReplacing(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// rename() replaces in one step: nothing is ever left to recover.
void RecoverReplacedFile(const std::string&) {}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0;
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
        default: return SystemText(static_cast<int>(code));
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

// The native build is the core's test bed; one process at a time uses a
// folder there.
TFolderLock::TFolderLock(const std::string&) {}
TFolderLock::~TFolderLock() = default;

}  // namespace tw
