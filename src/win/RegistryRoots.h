#pragma once
// The predefined registry roots the program names in text: a scan report's
// Location begins with a root's name, and Repair turns that name back into
// the root whose key it deletes.

#include <windows.h>

#include <string>

namespace tw {

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE"; empty
// for any other root.
std::string RootKeyName(HKEY root);

// Exactly "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE" (letter case counts)
// gives that root; every other text gives HKEY_CLASSES_ROOT.
HKEY RootKeyFromName(const std::string& name);

}  // namespace tw
