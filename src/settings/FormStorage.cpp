#include "settings/FormStorage.h"

#include "base/Failure.h"
#include "base/FileIo.h"
#include "base/Text.h"
#include "settings/ProfileText.h"
#include "settings/StoredValues.h"
#include "sys/PathFile.h"
#include "win/PathForms.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace tw {

namespace {
const char kSection[] = "Settings";
// A default no stored value equals: the key is not in the file.
const char kMissing[] = "\x01";
}

std::string TFormStorage::Read(const std::string& key, const std::string& defaultValue) const {
    // Values of up to 2047 characters are read whole.
    char text[2048];
    GetPrivateProfileStringA(kSection, key.c_str(), defaultValue.c_str(), text, sizeof text,
                             AnsiReachablePath(FileName).c_str());
    return text;
}

// The profile writer refuses a read-only file or a folder; the rename that
// follows a save must not get further than it would, and a save with
// nothing to write is refused alike.
void TFormStorage::CheckWritable() const {
    const DWORD attrs = PathAttributes(FileName);
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw Failure("Unable to write to " + FileName);
}

// The copy is the file's text with the changes written in, made in one
// pass and written in one go: the profile writer, given the copy, read
// and rewrote the whole file for each key, seconds a key for a file of
// millions of keys. Starting from the file's own bytes (or nothing, when
// there is none), a copy a kill left behind never counts.
void TFormStorage::StageCopy(const std::string& staged, std::string_view text,
                             const std::vector<std::pair<std::string, std::string>>& changes) {
    try {
        stagedText_ = WriteProfileKeys(text, kSection, changes);
        WriteFileBytes(staged, stagedText_);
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

std::optional<std::string> TFormStorage::StoredText(const std::string& key) const {
    if (ParseStoredInt(Read("FormVersion", "0")) < 0) return std::nullopt;
    const std::string text = Read(key, kMissing);
    if (text == kMissing) return std::nullopt;
    return Trim(text);
}

bool TFormStorage::Save(std::string& failure) {
    failure.clear();
    if (!loaded_) return false;
    staged_ = false;
    stagedText_.clear();
    const std::string staged = StagingPathOf(FileName);
    try {
        CheckWritable();
        // Only what the file does not hold already is written, so a close
        // that changed nothing leaves the file byte for byte as it was. The
        // file is read once, by the profile reader's rules, not once a key.
        ByteBuffer file;
        if (PathAttributes(FileName) != INVALID_FILE_ATTRIBUTES) {
            try {
                file = ReadFileBuffer(FileName);
            } catch (const Failure&) {
                throw Failure("Unable to write to " + FileName);
            }
        }
        std::vector<std::string> keys{"FormVersion"};
        std::vector<std::string> values{"0"};
        for (const Property& p : Properties) {
            keys.push_back(p.key);
            values.push_back(p.render());
        }
        const std::vector<std::optional<std::string>> stored = ReadProfileKeys(file.view(), kSection, keys);
        std::vector<std::pair<std::string, std::string>> changes;
        for (size_t i = 0; i < keys.size(); ++i)
            if (stored[i] != values[i]) changes.emplace_back(keys[i], std::move(values[i]));
        if (changes.empty()) return true;
        StageCopy(staged, file.view(), changes);
        staged_ = true;
    } catch (const Failure& e) {
        RemoveFile(staged);
        failure = e.what();
        return false;
    }
    return true;
}

}  // namespace tw
