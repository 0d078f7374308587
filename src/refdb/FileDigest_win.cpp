// MD5 of a file's content through CryptoAPI, for MatchFile, and the file
// kept open after it.
//
// Under Wine the opening, the first read and the closing of a file are
// each a trip to the server, and for the small files pests are those trips
// cost more than the hashing. So a matched file is opened once: read in
// pieces into one buffer, hashed, and what the caller asks next, the
// version resource, is read from the bytes still held (all of a file that
// fits the buffer) or through the same handle.
#include "refdb/Lookup.h"

#include "base/FileIo.h"
#include "base/Text.h"
#include "sys/CryptoApi.h"
#include "sys/Handle.h"
#include "sys/PathFile.h"

#include <cstring>
#include <memory>

namespace tw {

namespace {

// Holds a whole small pest, headers and resources with it. A larger piece
// costs more than it saves: under Wine a block of 128 KiB or more takes
// the heap some 25 us for each file, as long as the read of a small file.
constexpr DWORD kPiece = 64 * 1024;

// The pieces are kept for the next file instead of given back. A block
// this size is the system's own pages under Wine: each new one faults in
// page by page and each freed one is unmapped, and every such change
// interrupts all the program's threads, the walk listing folders among
// them, once for each file the checks read.
class PieceStore {
public:
    PieceStore() { InitializeCriticalSection(&lock_); }
    ~PieceStore() {
        for (char* piece : spare_) delete[] piece;
        DeleteCriticalSection(&lock_);
    }
    PieceStore(const PieceStore&) = delete;
    PieceStore& operator=(const PieceStore&) = delete;

    char* Take() {
        EnterCriticalSection(&lock_);
        char* piece = nullptr;
        if (count_) piece = spare_[--count_];
        LeaveCriticalSection(&lock_);
        // Not zeroed: every byte used is read first.
        return piece ? piece : new char[kPiece];
    }
    void Give(char* piece) {
        EnterCriticalSection(&lock_);
        const bool kept = count_ < kKept;
        if (kept) spare_[count_++] = piece;
        LeaveCriticalSection(&lock_);
        if (!kept) delete[] piece;
    }

private:
    // One for each thread that reads files at once, and some to spare.
    static constexpr size_t kKept = 4;
    CRITICAL_SECTION lock_;
    char* spare_[kKept] = {};
    size_t count_ = 0;
};

PieceStore& Pieces() {
    static PieceStore store;
    return store;
}

class OpenFileContent : public TFileContent {
public:
    explicit OpenFileContent(HANDLE file) : file_(file) {}
    ~OpenFileContent() override {
        if (buffer_) Pieces().Give(buffer_);
    }
    OpenFileContent(const OpenFileContent&) = delete;
    OpenFileContent& operator=(const OpenFileContent&) = delete;

    std::string Md5() override {
        if (!buffer_) buffer_ = Pieces().Take();
        held_ = 0;
        if (!SeekTo(0)) return {};
        return HexOf(Md5OfOpenFile(file_.get(), buffer_, kPiece, held_));
    }

    size_t ReadAt(uint64_t offset, void* to, size_t length) override {
        // The first piece, when the whole file fitted in it.
        if (held_ && offset < held_) {
            const size_t n = length < held_ - offset ? length : static_cast<size_t>(held_ - offset);
            std::memcpy(to, buffer_ + offset, n);
            return n;
        }
        if (held_) return 0;  // past the end of a file held whole
        if (!SeekTo(offset)) return 0;
        DWORD n = 0;
        const DWORD ask = length < kPiece ? static_cast<DWORD>(length) : kPiece;
        return ReadFile(file_.get(), to, ask, &n, nullptr) ? n : 0;
    }

private:
    bool SeekTo(uint64_t offset) {
        LONG high = static_cast<LONG>(offset >> 32);
        SetLastError(NO_ERROR);  // all ones in the low half is also a position
        const DWORD low = SetFilePointer(file_.get(), static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
        return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
    }

    UniqueHandle file_;
    char* buffer_ = nullptr;  // a piece of Pieces()
    DWORD held_ = 0;  // bytes of the file in buffer_, from its start; 0: none
};

// Others may go on reading and writing the file while it is checked.
std::unique_ptr<TFileContent> OpenContent(const std::string& path) {
    HANDLE file = PathCreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<OpenFileContent>(file);
}

}  // namespace

// Anything that cannot be opened or read gives no digest at all: the
// caller tells the user.
std::string FileMd5(const std::string& path) {
    const std::unique_ptr<TFileContent> content = OpenContent(path);
    return content ? content->Md5() : std::string();
}

FileProbe PlatformFileProbe() {
    return FileProbe{[](const std::string& path) { return IsFile(path); }, OpenContent};
}

}  // namespace tw
