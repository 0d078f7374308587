#include "settings/FormStorage.h"

#include "base/Failure.h"
#include "base/FileIo.h"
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

void TFormStorage::Write(const std::string& file, const std::string& key,
                         const std::string& value) const {
    if (!WritePrivateProfileStringA(kSection, key.c_str(), value.c_str(), file.c_str()))
        throw Failure("Unable to write to " + FileName);
}

// The copy starts as the file's bytes, or empty when there is no file: the
// profile writer must never meet a staging file that a kill left behind,
// nor a missing one whose old contents it still remembers.
void TFormStorage::StageCopy(const std::string& staged) const {
    // The profile writer refuses a read-only file or a folder; the rename
    // that follows must not get further than it would.
    const DWORD attrs = GetFileAttributesA(FileName.c_str());
    const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
    if (exists && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw Failure("Unable to write to " + FileName);
    try {
        WriteFileBytes(staged, exists ? ReadFileBytes(FileName) : std::string());
    } catch (const Failure&) {
        throw Failure("Unable to write to " + FileName);
    }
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
    const std::string staged = StagingPathOf(FileName);
    try {
        StageCopy(staged);
        Write(staged, "FormVersion", "0");
        for (const Property& p : Properties) Write(staged, p.key, p.render());
        // The 95 family keeps profile writes in a cache until told to
        // write them out; the copy must be whole on disk before it moves.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, staged.c_str());
    } catch (const Failure& e) {
        RemoveFile(staged);
        Application().ShowFailure(e.what());
        return false;
    }
    return true;
}

}  // namespace tw
