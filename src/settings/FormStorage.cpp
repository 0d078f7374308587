#include "settings/FormStorage.h"

#include "base/Failure.h"
#include "base/FileIo.h"
#include "base/Text.h"
#include "settings/StoredValues.h"
#include "sys/OptionalEntry.h"
#include "sys/PathFile.h"
#include "win/PathForms.h"

#include <windows.h>

#include <cstring>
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

void TFormStorage::Write(const std::string& file, const std::string& key,
                         const std::string& value) const {
    if (!WritePrivateProfileStringA(kSection, key.c_str(), value.c_str(), AnsiReachablePath(file).c_str()))
        throw Failure("Unable to write to " + FileName);
}

// The section as it stands, with each change written over its key's first
// line or added at its end, in one profile write. False, with nothing
// written, when the section cannot be read whole.
bool TFormStorage::WriteSection(const std::string& staged,
                                const std::vector<std::pair<std::string, std::string>>& changes) const {
    constexpr DWORD kMaxSection = 1u << 20;
    std::vector<char> buffer(64 * 1024);
    DWORD n = 0;
    for (;;) {
        n = GetPrivateProfileSectionA(kSection, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      AnsiReachablePath(FileName).c_str());
        if (n + 2 < buffer.size()) break;
        if (buffer.size() >= kMaxSection) return false;
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::string> lines;
    for (const char* p = buffer.data(); p < buffer.data() + n && *p; p += std::strlen(p) + 1) lines.emplace_back(p);
    for (const auto& [key, value] : changes) {
        bool replaced = false;
        for (std::string& line : lines) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos && SameName(Trim(line.substr(0, eq)), key)) {
                line = key + "=" + value;
                replaced = true;
                break;
            }
        }
        if (!replaced) lines.push_back(key + "=" + value);
    }
    std::string section;
    for (const std::string& line : lines) section += line + '\0';
    section += '\0';
    if (!WritePrivateProfileSectionA(kSection, section.data(), AnsiReachablePath(staged).c_str()))
        throw Failure("Unable to write to " + FileName);
    return true;
}

// The profile writer refuses a read-only file or a folder; the rename that
// follows a save must not get further than it would, and a save with
// nothing to write is refused alike.
void TFormStorage::CheckWritable() const {
    const DWORD attrs = PathAttributes(FileName);
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw Failure("Unable to write to " + FileName);
}

// The copy starts as the file's bytes, or empty when there is no file: the
// profile writer must never meet a staging file that a kill left behind,
// nor a missing one whose old contents it still remembers.
void TFormStorage::StageCopy(const std::string& staged) const {
    const bool exists = PathAttributes(FileName) != INVALID_FILE_ATTRIBUTES;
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
    const std::string staged = StagingPathOf(FileName);
    try {
        CheckWritable();
        // Only what the file does not hold already is written: each profile
        // write rewrites the whole file, and the copy is a new file that the
        // profile functions must first read whole, so with a settings file
        // of millions of keys a close took minutes to write what was there
        // already. A key written over with the value it holds leaves the
        // file as it was, so the file ends the same either way.
        std::vector<std::pair<std::string, std::string>> changes;
        const auto want = [&](const std::string& key, std::string value) {
            if (Read(key, kMissing) != value) changes.emplace_back(key, std::move(value));
        };
        want("FormVersion", "0");
        for (const Property& p : Properties) want(p.key, p.render());
        if (changes.empty()) return true;
        StageCopy(staged);
        // All changes in one write of the section where the section can be
        // read whole: each profile write reads and rewrites the whole file,
        // which for a file of millions of keys takes seconds a key.
        if (!WriteSection(staged, changes))
            for (const auto& [key, value] : changes) Write(staged, key, value);
        // The 95 family keeps profile writes in a cache until told to
        // write them out; the copy must be whole on disk before it moves.
        // The NT family has written each one through, and there the call
        // would only let go of the copy as read, key by key: seconds for a
        // file of millions of keys.
        if (!IsNtFamily()) WritePrivateProfileStringA(nullptr, nullptr, nullptr, staged.c_str());
        staged_ = true;
    } catch (const Failure& e) {
        RemoveFile(staged);
        failure = e.what();
        return false;
    }
    return true;
}

}  // namespace tw
