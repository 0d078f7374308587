#pragma once
// What may stand in Quarantine.ini. A name there is both the file's name
// in the quarantine folder and its key in the index, and it reaches file
// operations; the index is a file anyone can edit, so a name is used only
// when it is a plain file name that cannot lead outside the folder.

#include <cstddef>
#include <string_view>

namespace tw {

// The longest file name and the longest path the system takes, in bytes of
// the program's form of them (three bytes a character at most), and so the
// longest line the index is read and written with: a pest at the deepest
// path a program can make is held and goes back to that place.
constexpr size_t kMaxHeldNameLength = 255 * 3;
constexpr size_t kMaxHeldPathLength = 32767 * 3;
constexpr size_t kMaxIndexLineLength = kMaxHeldNameLength + 1 + kMaxHeldPathLength;

// A name the file system takes as one file in one folder: not empty, no
// path separator, drive or stream colon, wildcard or control character,
// not "." or "..", no trailing dot or blank (the system would drop it and
// name another file), and not a device name such as CON or LPT1.
bool IsPlainFileName(std::string_view name);

// Whether a file of this name from this folder can be recorded so that
// reading the index gives both back unchanged: the key ends at the first
// "=", and a line longer than the index keeps is cut.
bool CanRecord(std::string_view name, std::string_view folder);

// A folder a held file may go back to: "X:" or "X:\a\b", each part after
// the drive a plain file name, except that a folder's name may end in a
// dot or a blank as it can on the NT family (so no "..", no empty part, no
// stream, no device), no longer than a path can be. No \\?\ or \\.\ form,
// no network share, nothing relative: the index is a file anyone can edit,
// and a file goes back only to a local place named in full.
bool IsPlainLocalFolder(std::string_view folder);

}  // namespace tw
