// The registry phase: the class registrations walked key by key, every
// subkey name looked up in the registry signatures.
#include "scan/ScanDriver.h"

#include "refdb/Lookup.h"
#include "win/RegistryRoots.h"

namespace tw {

void TScanDriver::ScanRegistry() {
    RegistryScanRunning = true;
    Phase(ScanPhase::Registry);
    // HKEY_CLASSES_ROOT\CLSID is a view: the machine's class registrations
    // with the user's laid over them. Walked after the view, the machine's
    // store showed every key a second time (reported twice, the second
    // deletion failing). Deep scanning walks the two stores instead of the
    // view: each key once, under the root that holds it, and a machine key
    // hidden behind a user key of the same name is found too.
    if (settings_ && settings_().DeepScanRegistry) {
        ScanRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID");
        ScanRegistryKey(HKEY_CURRENT_USER, "Software\\Classes\\CLSID");
    } else {
        ScanRegistryKey(HKEY_CLASSES_ROOT, "CLSID");
    }
    ScanRegistryKey(HKEY_CLASSES_ROOT, "TYPELIB");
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
    TFinding finding;
    finding.kind = TFindingKind::RegistryKey;
    finding.rootName = rootName;
    finding.keyPath = path + "\\" + name;
    finding.matched = name;
    finding.description = table.Values[static_cast<size_t>(match)];
    Found(std::move(finding));
}

}  // namespace tw
