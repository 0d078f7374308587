#pragma once
// The cached INI file: the whole file is read into memory on opening,
// looked up and changed there, and written back whole, only when something
// changed. Reference.dat (deciphered), Quarantine.ini and the statistics of
// Tarnwick.ini go through it, and their formats follow its rules:
//
//  - a line is read up to its first 255 characters (Quarantine.ini's, as
//    long as a path can be: it records folders); 0x1A ends the text;
//    a line ends at LF or CR LF, and a CR on its own is dropped;
//  - "[name]" (first byte '[', last byte ']') opens a section;
//  - any other line is kept only inside a section and only if it holds
//    '='; its key is the text before the first '=', nothing is trimmed;
//  - section and key names compare without regard to ASCII case; of
//    duplicate sections and duplicate keys the first counts;
//  - the rewrite is, for each section with lines: "[name]", its lines,
//    one empty line; every line ends in CR LF.
//
// A line longer than 255 characters is still looked up by its first 255,
// but as long as nobody writes it, the rewrite carries it whole: a long
// setting written by another program must not come back cut.

#include "base/MessagePump.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tw {

// The longest line the rules read; the rest of a longer line is ignored.
constexpr size_t kMaxIniLineLength = 255;

// The lines of an INI text by the rules above: LF ends a line, every CR is
// dropped (the CR of CR LF and a CR on its own alike), 0x1A ends the text.
// Lines come whole; cutting them is the reader's business (CutIniLine).
class TIniLineReader {
public:
    // Over text that stays as it is: a line holding a CR is handed out as
    // a copy without it, valid until the next call.
    explicit TIniLineReader(std::string_view text);
    // Over text the reader may change: a line holding a CR is closed up in
    // place, so every line handed out lies in the text itself and stays
    // valid as long as the text.
    TIniLineReader(char* text, size_t size);

    bool Next(std::string_view& line);
    size_t TextEnd() const { return end_; }  // the offset of 0x1A, or the text's size

private:
    const char* text_;
    char* writable_;
    size_t end_;
    size_t pos_ = 0;
    std::string copy_;
};

inline std::string_view CutIniLine(std::string_view line) { return line.substr(0, kMaxIniLineLength); }

// A cut line whose first byte is '[' and whose last is ']'.
inline bool IsIniSectionHeader(std::string_view cut) {
    return cut.size() >= 2 && cut.front() == '[' && cut.back() == ']';
}
inline std::string_view IniSectionName(std::string_view header) {
    return header.substr(1, header.size() - 2);
}

// The text before the first '=' (the whole line when it has none).
inline std::string_view IniKeyOf(std::string_view line) { return line.substr(0, line.find('=')); }

class TBigIniFile {
public:
    static constexpr size_t kMaxLineLength = kMaxIniLineLength;

    // Reads the file when it exists. One that exists but cannot be read is
    // treated as empty and is never written back (ReadFailed()). A file of
    // the program's own whose lines may be longer (the quarantine index,
    // which records folders of any length) is read with a higher limit.
    explicit TBigIniFile(std::string fileName, size_t maxLineLength = kMaxIniLineLength);

    // Parses text as if it had been read from a file with no name; for the
    // loader of a buffer, the signature tool and the fuzzers.
    static TBigIniFile FromText(std::string_view text, size_t maxLineLength = kMaxIniLineLength);

    const std::string& FileName() const { return fileName_; }
    bool ReadFailed() const { return readFailed_; }
    bool Modified() const { return modified_; }

    bool SectionExists(std::string_view section) const;
    std::vector<std::string> ReadSections() const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Appends the keys of a section, in file order, duplicates included,
    // letting the window process messages after each one.
    void ReadSection(std::string_view section, std::vector<std::string>& keys,
                     const MessagePump& pump = {}) const;
    // Appends the whole lines of a section, in file order.
    void ReadSectionValues(std::string_view section, std::vector<std::string>& lines) const;
    // Each key of a section once, with the value ReadString gives it, in
    // file order: a later line of a key already seen is left out. One pass
    // where ReadSection and a ReadString per key would look up every key.
    std::vector<std::pair<std::string, std::string>> ReadSectionPairs(std::string_view section) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

    // The file's text as the rewrite writes it.
    std::string Text() const;

    // Rewrites the file when something changed, through a new file that
    // replaces the old one in one step. False when that failed: the old
    // file is then as it was and this run's changes stay unwritten.
    bool UpdateFile();

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    static constexpr unsigned kWalksBeforeIndex = 8;

    // A line is a span of the text read (text_) or, past its end, of the
    // lines written since (written_): a settings file of millions of keys
    // is one block of memory, not millions of strings. The span is the
    // whole line; it is looked up by its first maxLineLength_ characters,
    // and a written line is never longer.
    struct Line {
        size_t offset;
        size_t size;          // kNone: deleted, left out of everything
        mutable size_t next = kNone;  // the next line of the same key, in file order
    };

    // Line numbers of a section by key, each key's first live line: open
    // addressing with linear probing, so a section of millions of keys
    // costs a word or two per key. Slots hold line number + 1, 0 is free.
    struct KeyIndex {
        std::vector<size_t> slots;
        size_t used = 0;
    };

    struct Section {
        std::string name;
        std::vector<Line> lines;
        size_t live = 0;  // lines not deleted
        // Built once a few lookups walked the section, and again after the
        // deleted lines were swept out: a section nobody looks into, or
        // only for a key or two, costs nothing.
        mutable KeyIndex index;
        mutable bool indexed = false;
        mutable unsigned walks = 0;
    };

    TBigIniFile() = default;
    void Parse(std::string text);
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    Section& AddSection(std::string_view name);
    void IndexSections();

    std::string_view Full(const Line& line) const;
    std::string_view Cut(const Line& line) const { return Full(line).substr(0, maxLineLength_); }
    std::string_view KeyOf(const Line& line) const { return IniKeyOf(Cut(line)); }
    // The first live line of the key in the section, or kNone.
    size_t FindLine(const Section& section, std::string_view key) const;
    void BuildIndex(const Section& section) const;
    // The slot that holds the key, or the free slot where it would go.
    size_t Probe(const Section& section, std::string_view key) const;
    void AppendLine(Section& section, std::string_view text);
    void RemoveLine(Section& section, size_t line);
    void Sweep(Section& section);

    std::string fileName_;
    size_t maxLineLength_ = kMaxLineLength;
    std::string text_;     // as read, each line's CRs closed up in place
    std::string written_;  // the lines written since, one after the other
    std::vector<Section> sections_;
    // Upper-cased name -> index in sections_: a file of many sections is
    // read in linear time, and the first section of a name keeps it.
    std::unordered_map<std::string, size_t> sectionIndex_;
    bool modified_ = false;
    bool readFailed_ = false;
};

// The warning shown when a rewrite fails; the file is named in capitals.
std::string IniWriteWarningText(const std::string& fileName);

}  // namespace tw
