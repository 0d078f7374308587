#pragma once
// A reported registry key's whole tree, read before Repair deletes it and
// written back on Restore, exactly: the same keys, value names, types and
// bytes (RegistryFile.h keeps it on disk in between).
//
// Values go through the system's ANSI calls on both sides, so on the NT
// family a text holding characters outside the code page comes back as
// the code page could carry it.

#include "quarantine/RegistryFile.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tw {

// The tree of rootName\keyPath (keyPath as the program's text, the tree's
// paths as the file keeps them, in the code page), the key first and every
// key before the keys below it, each with all its values. rootName must be
// root's name (RegistryRoots.h) and the path one IsRegistryKeyPath takes. False, with
// tree untouched, when a key cannot be opened or listed, a value cannot be
// read whole (one that keeps changing while it is read is given up on
// after a few tries), or the tree is one the text cannot carry exactly
// (CheckRegistryTree) or would outgrow the file's bound.
bool ReadKeyTree(HKEY root, const std::string& rootName, const std::string& keyPath, std::vector<TRegKeyNode>& tree);

enum class TRestoreKeyResult {
    Restored,   // every key and value written
    KeyExists,  // the key is there now: nothing is merged into or replaces it
    Refused,    // the tree is not the recorded key's: nothing written
    Failed,     // the system refused a write; what was written is taken away again
};

// Writes a tree read by ReadKeyTree (or from its file) back. expectedKeyPath
// is the key the quarantine's index recorded, such as
// "HKEY_CLASSES_ROOT\\CLSID\\{...}": the tree's first key must be that key
// and every other lie below it (the file can be edited by others, and a
// Run key among its keys must never be written), checked whole before
// anything is written.
TRestoreKeyResult WriteKeyTree(const std::vector<TRegKeyNode>& tree, const std::string& expectedKeyPath);

// One value of an open key by its name as the program's text: through the
// wide calls on the NT family, so that a name in any script is that value
// and a text's bytes are the UTF-16 the registry stores; through the ANSI
// calls on Windows 98. name is left as given; type and data are the
// value's, read in one call (a value that keeps changing size is given up
// on after a few tries). ERROR_FILE_NOT_FOUND when there is no such value.
LONG ReadNamedValue(HKEY key, const std::string& name, TRegValue& value);
// Writes value.data as value.type under value.name (the program's text),
// exactly those bytes: no terminator added or dropped.
LONG WriteNamedValue(HKEY key, const TRegValue& value);
LONG DeleteNamedValue(HKEY key, const std::string& name);

}  // namespace tw
