// The registry phase: the class registrations walked key by key, every
// subkey name looked up in the registry signatures.
#include "scan/ScanDriver.h"

#include "refdb/Lookup.h"
#include "win/RegistryRoots.h"

namespace tw {

void TScanDriver::ScanRegistry() {
    RegistryScanRunning = true;
    Phase(ScanPhase::Registry);
    ScanRegistryKey(HKEY_CLASSES_ROOT, "CLSID");
    ScanRegistryKey(HKEY_CLASSES_ROOT, "TYPELIB");
    // Read only now: the option may change while the first roots are walked.
    if (settings_ && settings_().DeepScanRegistry) ScanRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID");
    StopRequested = false;
    RegistryScanRunning = false;
}

void TScanDriver::ScanRegistryKey(HKEY root, const std::string& path) { registryWalk_.Walk(root, path); }

void TScanDriver::CheckRegistryKey(HKEY root, const std::string& path, const std::string& name) {
    Increase(counters_.ObjectsScanned);
    const std::string rootName = RootKeyName(root);
    currentItem_ = rootName + "\\" + path + "\\" + name;
    const SignatureTable& table = database_.RegistryTable;
    const int match = Lookup().FindSignature(name, table.Keys);
    if (match < 0) return;
    ProcessMessages();
    Found(Finding::RegistryKey, {name, rootName + "\\" + path, table.Values[static_cast<size_t>(match)] + "..."});
}

}  // namespace tw
