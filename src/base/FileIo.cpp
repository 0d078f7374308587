// The parts of FileIo.h that are the same on every platform.
#include "base/FileIo.h"

#include "base/Failure.h"

#include <cstring>

namespace tw {

ByteBuffer ByteBuffer::Copy(std::string_view text) {
    // Empty text still gets a one-byte block, while size stays 0.
    ByteBuffer b{std::unique_ptr<char[]>(new char[text.size() ? text.size() : 1]), text.size()};
    if (!text.empty()) std::memcpy(b.data(), text.data(), text.size());
    return b;
}

std::string ReadFileBytes(const std::string& path) {
    // The buffer and the string copied from it are both in memory until the return.
    const ByteBuffer b = ReadFileBuffer(path);
    return std::string(b.view());
}

bool ReplaceFileContents(const std::string& path, std::string_view data) {
    // Only Failure becomes false; other exceptions, such as bad_alloc, still reach the caller.
    try {
        ReplaceFileBytes(path, data);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace tw
