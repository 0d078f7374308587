// The parts of FileIo.h that are the same on every platform.
#include "base/FileIo.h"

#include "base/Failure.h"

namespace tw {

bool ReplaceFileContents(const std::string& path, std::string_view data) {
    try {
        ReplaceFileBytes(path, data);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace tw
