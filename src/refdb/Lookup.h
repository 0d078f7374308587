#pragma once
// The three lookups the rest of the program asks whether something is
// known spyware. Each lets the window process messages while it works (a
// scan's Stop button must answer), and each returns an index into a table
// of the database, or -1.

#include "base/MessagePump.h"
#include "refdb/KeyHash.h"
#include "refdb/ReferenceDatabase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A file opened once for its checks: the digest of its content and, while
// it is still open, whatever else the caller reads of it (its version
// resource), so a matched file is opened and looked up by path only once.
class TFileContent {
public:
    virtual ~TFileContent() = default;
    // 32 lowercase hex digits of the whole content; empty when a read fails.
    virtual std::string Md5() = 0;
    // Positioned reads, as ReadAtFn (base/VersionResource.h) takes them.
    virtual size_t ReadAt(uint64_t offset, void* to, size_t length) = 0;
};

// What MatchFile needs from the platform besides the tables.
struct FileProbe {
    std::function<bool(const std::string& path)> isFile;  // exists and is no folder
    // The file opened for reading; null when it cannot be opened.
    std::function<std::unique_ptr<TFileContent>(const std::string& path)> open;
};

// The MD5 of a file as 32 lowercase hex digits (Win32: CryptoAPI); empty
// when the file cannot be read.
std::string FileMd5(const std::string& path);

// The probe of the running platform.
FileProbe PlatformFileProbe();

// Binary search of a key in sorted keys, comparing upper-cased forms.
int FindSignature(std::string_view key, const TextColumn& keys, const MessagePump& pump = {});

class SignatureLookup {
public:
    // A hash pays for itself over a scan's millions of lookups; a few
    // thousand (the held names at start-up) are answered sooner by the
    // binary search than by making a hash of a large table first.
    enum class Search { Hashed, Bisected };
    SignatureLookup(const ReferenceDatabase& db, FileProbe probe, MessagePump pump = {},
                    Search search = Search::Hashed)
        : db_(db), probe_(std::move(probe)), pump_(std::move(pump)), search_(search) {}
    ~SignatureLookup();

    // A file is known when its name is in keys and in the checksum table
    // and its content's MD5 is listed for that name. The index is one of
    // keys (FileTable's or ProcessTable's). The file is read only after
    // both names were found.
    int MatchFile(const std::string& path, std::string_view fileName, const TextColumn& keys) const {
        return CheckFile(path, fileName, keys).index;
    }

    // MatchFile with what it saw: the checksum that matched, or, when the
    // name is known but the file could not be read to compare its content,
    // the name's index with unreadable set (index then stays -1 above).
    // A match keeps the file open in content, for the caller's further
    // questions about that very file.
    struct TFileCheck {
        int index = -1;
        std::string checksum;
        bool unreadable = false;
        int nameIndex = -1;
        std::unique_ptr<TFileContent> content;
    };
    TFileCheck CheckFile(const std::string& path, std::string_view fileName, const TextColumn& keys) const;

    // CheckFile in its two halves. The names: the file's name in keys and
    // in the checksum table (lets the window process messages). The
    // content: the file read and its checksum compared with the one listed
    // for that name; it asks nothing of the window, so any thread may run it.
    struct TNameMatch {
        int index = -1;          // in keys
        int checksumIndex = -1;  // in the checksum table
        explicit operator bool() const { return index >= 0 && checksumIndex >= 0; }
    };
    TNameMatch MatchName(std::string_view fileName, const TextColumn& keys) const;
    TFileCheck CheckContent(const std::string& path, TNameMatch name) const;

    // The first cookie signature, in file order, whose text is in the file.
    // An unreadable file travels up as Failure.
    int FindCookieSignature(const std::string& path) const;

    // tw::FindSignature's answer; for a sorted table through a hash of its
    // keys, made at its first lookup here, unless Bisected.
    int FindSignature(std::string_view key, const TextColumn& keys) const;

private:
    const TKeyHash& HashOf(const TextColumn& keys) const;

    const ReferenceDatabase& db_;
    FileProbe probe_;
    MessagePump pump_;
    Search search_;
    // One for each table looked up in, the few a scan uses.
    mutable std::vector<std::unique_ptr<TKeyHash>> hashes_;
};

// The offset of the first occurrence of text in the file, or -1. Reads
// 1024-byte blocks and lets the window process messages after each one.
// An empty text is never found: a stray "=description" line in the
// cookie signatures must not mark every cookie. An unreadable file throws
// Failure.
long long FindTextInFile(std::string_view text, const std::string& path, const MessagePump& pump = {});

// The MD5 of empty input.
constexpr const char* kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

}  // namespace tw
