#pragma once
// The cached INI file: the whole file is read into memory on opening,
// looked up and changed there, and written back whole, only when something
// changed. Reference.dat (deciphered), Quarantine.ini and the statistics of
// Tarnwick.ini go through it, and their formats follow its rules:
//
//  - a line is read up to its first 255 characters; 0x1A ends the text;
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
#include <vector>

namespace tw {

// The lines of an INI text by the rules above: LF or CR LF ends a line, a
// lone CR is dropped, 0x1A ends the text. Lines come whole; cutting them
// is the reader's business.
class TIniLineReader {
public:
    explicit TIniLineReader(std::string_view text);
    bool Next(std::string& line);
    size_t TextEnd() const { return end_; }  // the offset of 0x1A, or the text's size

private:
    std::string_view text_;
    size_t end_;
    size_t pos_ = 0;
};

class TBigIniFile {
public:
    static constexpr size_t kMaxLineLength = 255;

    // Reads the file when it exists. One that exists but cannot be read is
    // treated as empty and is never written back (ReadFailed()).
    explicit TBigIniFile(std::string fileName);

    // Parses text as if it had been read from a file with no name; for the
    // loader of a buffer, the signature tool and the fuzzers.
    static TBigIniFile FromText(std::string_view text);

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
    struct Line {
        std::string text;   // at most kMaxLineLength characters
        std::string whole;  // the full line when it was longer; else empty
        const std::string& Full() const { return whole.empty() ? text : whole; }
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    TBigIniFile() = default;
    void Parse(std::string_view text);
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    static const Line* FindLine(const Section& section, std::string_view key);

    std::string fileName_;
    std::vector<Section> sections_;
    bool modified_ = false;
    bool readFailed_ = false;
};

// The warning shown when a rewrite fails; the file is named in capitals.
std::string IniWriteWarningText(const std::string& fileName);

}  // namespace tw
