#pragma once
// Files as the program's portable code needs them. Each function has a
// POSIX and a Win32 body (FileIo_posix.cpp, win/FileIo_win.cpp); failures
// carry the platform's own texts so a user sees what the system said.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tw {

// Bytes in memory that are not cleared when allocated: a large file read
// into it once has its pages brought in by the read itself.
struct ByteBuffer {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;

    char* data() { return bytes.get(); }
    const char* data() const { return bytes.get(); }
    std::string_view view() const { return std::string_view(bytes.get(), size); }
    static ByteBuffer Copy(std::string_view text);
};

// Held while the files one program folder keeps for every copy of the
// program (the database pair, the quarantine and its index) change, and
// while the pair is read: the window and a command-line run started beside
// it take turns. Another thread of the same process passes; a holder that
// was killed frees it.
// Where the system cannot lock, it is no lock.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& folder);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    void* handle_ = nullptr;
};

// The whole file. Throws Failure "Cannot open file "<path>". <system text>".
ByteBuffer ReadFileBuffer(const std::string& path);
std::string ReadFileBytes(const std::string& path);  // the same, as a string

// Creates or truncates the file and writes data. Throws Failure
// "Cannot create file "<path>". <system text>" or a write failure.
void WriteFileBytes(const std::string& path, std::string_view data);

// Writes data into a new file beside path and puts it in path's place in
// one step, so a reader sees the old file or the new one, never half of
// one. The new bytes are staged under StagingPathOf(path). On failure (a
// full disk, a folder in the way) the old file is untouched, the staging
// file is removed, and a Failure carries the platform's texts: "Cannot
// create file "<path>". <system text>" when the new file cannot be made or
// put in place, the write failure's text otherwise.
void ReplaceFileBytes(const std::string& path, std::string_view data);

// ReplaceFileBytes for callers that only need to know whether it worked.
bool ReplaceFileContents(const std::string& path, std::string_view data);

// Where a replace of path stages its new bytes: beside path, so that the
// replace is a rename within one folder, and under one fixed name, so that
// what a kill left there half-written is known for what it is: the next
// write of path starts it afresh, and the program removes it when it
// starts (RemoveStaleStaging).
inline std::string StagingPathOf(const std::string& path) { return path + ".tmp"; }
void RemoveStaleStaging(const std::string& path);

// Moves from over to, replacing to in one step; false on failure. Where
// the system cannot replace in one step (Windows 95 family), the old file
// steps aside under OldCopyName(to) for a moment: MoveReplacingByRenames.
bool MoveReplacing(const std::string& from, const std::string& to);
bool MoveReplacingByRenames(const std::string& from, const std::string& to);
std::string OldCopyName(const std::string& path);
// After a replace by renames that was cut short: puts the old copy back
// when nothing is under the name, or removes it when the new file is.
// Run before anything reads a file that is replaced this way.
void RecoverReplacedFile(const std::string& path);

bool IsFile(const std::string& path);             // exists and is no folder
bool IsReadOnlyFile(const std::string& path);     // a file the user marked not to be changed
long long FileSizeOf(const std::string& path);    // -1 when it cannot be found
bool RemoveFile(const std::string& path);          // false when it stays

// Sequential reader for the block-wise text search. Opening and reading
// throw Failure with the texts of the platform's input/output failures:
// "File not found", "File access denied" or "I/O error <number>".
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to count bytes; 0 at the end of the file.
    size_t Read(char* buffer, size_t count);

private:
    void* handle_;
};

// The text of an input/output failure for a system error number: "File
// not found", "File access denied", else, under Windows, "I/O error
// <number>" as the platform has always said it, and natively the system's
// own text ("No space left on device").
std::string InOutErrorText(unsigned long code);

}  // namespace tw
