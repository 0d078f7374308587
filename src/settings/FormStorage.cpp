#include "settings/FormStorage.h"

#include "base/Failure.h"
#include "base/Text.h"
#include "settings/StoredValues.h"
#include "ui/Application.h"

#include <windows.h>

namespace tw {

namespace {
const char kSection[] = "Settings";
}

std::string TFormStorage::Read(const std::string& key, const std::string& defaultValue) const {
    // Values of up to 2047 characters are read whole.
    char text[2048];
    GetPrivateProfileStringA(kSection, key.c_str(), defaultValue.c_str(), text, sizeof text,
                             FileName.c_str());
    return text;
}

void TFormStorage::Write(const std::string& key, const std::string& value) const {
    if (!WritePrivateProfileStringA(kSection, key.c_str(), value.c_str(), FileName.c_str()))
        throw Failure("Unable to write to " + FileName);
}

void TFormStorage::Load() {
    loaded_ = true;
    if (ParseStoredInt(Read("FormVersion", "0")) < 0) return;
    for (const Property& p : Properties) {
        try {
            // The current value is the default, so a missing key changes nothing.
            p.apply(Trim(Read(p.key, p.render())));
        } catch (const std::exception&) {
            // One property that cannot be applied does not stop the others.
        }
    }
}

bool TFormStorage::Save() {
    if (!loaded_) return false;
    try {
        Write("FormVersion", "0");
        for (const Property& p : Properties) Write(p.key, p.render());
    } catch (const Failure& e) {
        Application().ShowFailure(e.what());
        return false;
    }
    return true;
}

}  // namespace tw
