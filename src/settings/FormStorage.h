#pragma once
// Section Settings of Tarnwick.ini: the option controls' states, read
// through the system's profile-string functions and written by their rules
// in one pass (ProfileText.h), key by key in a fixed order. Each stored property renders its control's value as text
// and applies a stored text back to the control.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

class TFormStorage {
public:
    enum class Kind { Boolean, Integer, String };
    struct Property {
        std::string key;  // component name, "_", property name
        Kind kind;
        std::function<std::string()> render;            // the control's value as stored
        std::function<void(const std::string&)> apply;  // a stored text back to the control
    };

    std::string FileName;
    std::vector<Property> Properties;  // in the order they are written

    // Applies the stored states. A FormVersion below 0 applies nothing; a
    // failure applying one property skips only that one.
    void Load();
    bool Loaded() const { return loaded_; }

    // The text Load would apply for key, read the same way, or nothing when
    // the key is not stored or FormVersion says nothing applies: for a run
    // that has no controls (the command line).
    std::optional<std::string> StoredText(const std::string& key) const;

    // Writes FormVersion 0 and every property, by the profile functions'
    // rules, into a copy of the file made beside it (StagingPathOf); the
    // caller puts the copy in the file's place, together with whatever
    // else it writes at shutdown, so that a kill leaves the old file or the
    // new one. Nothing is written before Load ran. A copy that cannot be
    // made, a read-only file or a key that cannot be written stops the
    // save, removes the copy and gives "Unable to write to <file>" in
    // failure, for the caller to show (empty otherwise); the result tells
    // whether the copy holds every key. When the file holds every value
    // already, nothing is copied or written (Staged() false).
    bool Save(std::string& failure);
    bool Staged() const { return staged_; }
    // What the copy holds, handed over once, so the caller that puts it in
    // place need not read it back.
    std::string TakeStagedText() { return std::move(stagedText_); }

private:
    std::string Read(const std::string& key, const std::string& defaultValue) const;
    void CheckWritable() const;
    void StageCopy(const std::string& staged, std::string_view text,
                   const std::vector<std::pair<std::string, std::string>>& changes);
    bool loaded_ = false;
    bool staged_ = false;
    std::string stagedText_;
};

}  // namespace tw
