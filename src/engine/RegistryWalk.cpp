#include "engine/RegistryWalk.h"

#include "win/RegKey.h"

namespace tw {

void TRegistryWalk::Walk(HKEY root, const std::string& path) {
    if (path.find("\\\\") != std::string::npos || Stopped()) return;
    ProcessMessages();
    std::vector<std::string> names;
    {
        RegKey key;
        if (!key.Open(root, path.c_str(), KEY_READ)) return;
        names = key.SubkeyNames();
        for (const std::string& name : names) {
            if (Stopped()) break;
            OnKey(root, path, name);
        }
    }  // closed before the descent
    for (const std::string& name : names) {
        if (Stopped()) break;
        Walk(root, path + "\\" + name);
    }
    ProcessMessages();
}

}  // namespace tw
