#pragma once
// The predefined registry roots by name, as the scan report's Location
// writes them and Repair reads them back.

#include <windows.h>

#include <string>

namespace tw {

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"; an empty
// text for any other root.
std::string RootKeyName(HKEY root);

// Exactly "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE" give those roots;
// every other text, "HKEY_CLASSES_ROOT" among them, gives the classes root.
HKEY RootKeyFromName(const std::string& name);

}  // namespace tw
