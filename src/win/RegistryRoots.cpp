/*
 * Translates predefined registry roots to names and back by searching one shared table, so a row
 * added there serves both directions.
 */
#include "win/RegistryRoots.h"

namespace tw {

namespace {

struct Root {
    HKEY key;
    const char* name;
};
const Root kRoots[] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                       {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                       {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}};

}  // namespace

std::string RootKeyName(HKEY root) {
    for (const Root& r : kRoots)
        if (r.key == root) return r.name;
    return {};
}

HKEY RootKeyFromName(const std::string& name) {
    for (const Root& r : kRoots)
        if (name == r.name) return r.key;
    // Reached when no row matches, as with RootKeyName's empty result.
    return HKEY_CLASSES_ROOT;
}

}  // namespace tw
