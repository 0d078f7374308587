// The registry phase: the class registrations walked key by key, every
// subkey name looked up in the registry signatures.
#include "engine/ScanEngine.h"

#include "base/Counter.h"
#include "engine/KeyPlaces.h"
#include "win/RegistryRoots.h"

namespace tw {

void TScanEngine::ScanRegistry(bool deep) {
    SetPhase(ScanPhase::Registry);
    // HKEY_CLASSES_ROOT\CLSID is a view: the machine's class registrations
    // with the user's laid over them. Walked after the view, the machine's
    // store showed every key a second time (reported twice, the second
    // deletion failing). Deep scanning walks the two stores instead of the
    // view: each key once, under the root that holds it, and a machine key
    // hidden behind a user key of the same name is found too.
    const auto walk = [this](const TKeyPlace& place) { ScanRegistryKey(RootKeyFromName(place.rootName), place.path); };
    if (deep) {
        walk(kMachineClasses);
        walk(kUserClasses);
    } else {
        walk(kClassesView);
    }
    walk(kTypeLibraries);
}

void TScanEngine::ScanRegistryKey(HKEY root, const std::string& path) {
    rootName_ = RootKeyName(root);
    registryWalk_.Walk(root, path);
}

void TScanEngine::CheckRegistryKey(HKEY root, const std::string& path, const std::string& name) {
    CountOne(counters_.ObjectsScanned);
    // Written into the same buffer key after key: a key costs no allocation
    // for a text that is seldom drawn.
    currentItem_.assign(rootName_).append(1, '\\').append(path).append(1, '\\').append(name);
    std::optional<TFinding> finding = recognizer_.Key(root, path, name);
    if (!finding) return;
    LetOthersRun();
    Found(std::move(*finding));
}

}  // namespace tw
