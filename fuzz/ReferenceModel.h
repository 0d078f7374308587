#pragma once
// The signature tables as the load made them before it was rebuilt for
// speed: every line a std::string, the five sections read through the
// cached INI file, the four tables sorted by a plain transcription of the
// quicksort. The fuzzers and the tests hold the fast load to it.

#include <string>
#include <string_view>
#include <vector>

namespace twmodel {

struct Table {
    std::vector<std::string> keys, values;
};

struct Tables {
    Table files, checksums, cookies, process, registry;
};

// The partition scheme exactly as written: pivot the key at (lo + hi) / 2,
// scan, exchange, recurse into lo..j and then i..hi.
void ExactQuickSort(Table& table);

Tables LoadModel(std::string_view plainText);

// The cached INI file as it was before its keys were indexed: every line a
// string of its own, every lookup a walk of the section from its top.
class IniModel {
public:
    explicit IniModel(std::string_view text);
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    std::vector<std::string> ReadSection(std::string_view section) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);
    std::string Text() const;
    bool Modified() const { return modified_; }

private:
    struct Line {
        std::string text, whole;  // whole: the full line when it was longer than 255
        const std::string& Full() const { return whole.empty() ? text : whole; }
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };
    Section* Find(std::string_view name);
    const Section* Find(std::string_view name) const;
    static const Line* FindLine(const Section& section, std::string_view key);

    std::vector<Section> sections_;
    bool modified_ = false;
};

}  // namespace twmodel
