// POSIX body of CreateTempFileName, for the native build.
#include "refdb/Crypt.h"

#include "base/Failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace tw {

std::string CreateTempFileName() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/abcXXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) throw Failure(std::string("GetTempFileName API failed.") + std::strerror(errno));
    ::close(fd);
    return path;
}

}  // namespace tw
