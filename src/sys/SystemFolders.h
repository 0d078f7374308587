#pragma once
// The folders the system names (the Windows folder, the temporary files',
// a module's own file) as paths of the program's, of any length.

#include <windows.h>

#include <string>

namespace tw {

// The Windows folder, of any length; empty when the system does not say.
std::string WindowsFolder();

// The folder for temporary files, ending in a backslash; empty when the
// system does not say.
std::string TempFolder();

// A new empty file of a name of the system's choosing in folder; empty
// when none can be made (GetLastError says why).
std::string NewTempFileIn(const std::string& folder, const char* prefix);

// An environment variable's value as the program's text; empty when it is
// not set (or set to nothing).
std::string EnvironmentVariable(const std::string& name);
// The text with its %variables% expanded as the system expands them; the
// text as it stands when the system cannot.
std::string ExpandedEnvironmentStrings(const std::string& text);
// The full path of the module (null: the program's own file); empty when
// the system does not say.
std::string ModulePath(HMODULE module);

}  // namespace tw
