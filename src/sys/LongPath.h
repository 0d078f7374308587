#pragma once
// The form of a path the NT family's wide functions take.

#include <string>

namespace tw {

// The wide form the NT functions take. An absolute path gets the \\?\ form
// (\\?\UNC\ for a share), which the system takes as it is: without it a
// name that ends in a dot or a blank (which exists, made through that
// form) is cut short and names another file or none, and a path past the
// old limit is refused. The form resolves nothing, so a path with forward
// slashes, doubled backslashes or "." and ".." parts, as a user may type
// one, is left to the system as it is unless it is too long for that.
std::wstring SystemPath(const std::string& path);

}  // namespace tw
