#pragma once
// A program file's version resource, read from its bytes by the program
// itself: the PE headers, the section table, the resource directory and
// the VS_VERSIONINFO tree. The system's reader maps and parses the whole
// file again for each of its two calls; this one reads a few small pieces
// through a file already open, or out of bytes already in memory.
//
// Every offset and length comes from the file, so each is checked against
// what was read before it is followed; a damaged or hostile file gives no
// answer, never a read out of bounds, a loop without end or a large
// allocation.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tw {

// Positioned reads of a file: how many of length bytes were read at
// offset, fewer at the end of the file, 0 on failure.
using ReadAtFn = std::function<size_t(uint64_t offset, void* to, size_t length)>;

enum class VersionResourceResult {
    None,      // no version resource, or none that can be believed
    Found,
    OldFormat  // a 16-bit (NE) program: only the system's reader knows its resources
};

// The VS_VERSIONINFO block of a PE file, as the system's reader returns it
// (the resource's bytes, at most 64 KiB). A file that does not begin with
// "MZ" costs one read.
VersionResourceResult ReadVersionResource(const ReadAtFn& read, std::string& block);

// The first language and code page the block's VarFileInfo\Translation
// lists, as 8 hex digits in capitals ("040904E4"); empty when none.
std::string VersionTranslation(std::string_view block);

// The text of StringFileInfo\<translation>\<name> in UTF-16, up to its
// terminator; empty when it is not there. Keys compare in any ASCII case,
// as the system's query does.
std::u16string VersionString(std::string_view block, std::string_view translation, std::string_view name);

}  // namespace tw
