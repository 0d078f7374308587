#include "check/CheckFix.h"

#include "base/FileIo.h"
#include "base/Text.h"
#include "check/CheckRegistry_win.h"
#include "engine/KeyPlaces.h"
#include "quarantine/QuarantineStore.h"
#include "sys/TextForms.h"

#include <map>

namespace tw {

namespace {

using ChangeResult = TQuarantineStore::ChangeResult;
using KeyResult = TQuarantineStore::KeyResult;
using PutResult = TQuarantineStore::PutResult;

TCheckFixResult FromChange(ChangeResult r) {
    switch (r) {
        case ChangeResult::Held: return TCheckFixResult::Fixed;
        case ChangeResult::Missing: return TCheckFixResult::Missing;
        case ChangeResult::Changed: return TCheckFixResult::Changed;
        case ChangeResult::NotSaved: return TCheckFixResult::NotSaved;
        case ChangeResult::NotChanged: return TCheckFixResult::NotFixed;
        case ChangeResult::IndexFailed: return TCheckFixResult::IndexFailed;
    }
    return TCheckFixResult::NotSaved;
}

TCheckFixResult FromKey(KeyResult r) {
    switch (r) {
        case KeyResult::Held:
        case KeyResult::Deleted: return TCheckFixResult::Fixed;
        case KeyResult::Missing: return TCheckFixResult::Missing;
        case KeyResult::NotSaved: return TCheckFixResult::NotSaved;
        case KeyResult::NotDeleted: return TCheckFixResult::NotFixed;
        case KeyResult::IndexFailed: return TCheckFixResult::IndexFailed;
    }
    return TCheckFixResult::NotSaved;
}

TCheckFixResult FromFile(PutResult r) {
    switch (r) {
        case PutResult::Moved:
        case PutResult::HeldDeletedAtRestart: return TCheckFixResult::Fixed;
        case PutResult::Missing: return TCheckFixResult::Missing;
        case PutResult::Changed:
        case PutResult::Link: return TCheckFixResult::Changed;
        case PutResult::IndexFailed: return TCheckFixResult::IndexFailed;
        default: break;
    }
    return TCheckFixResult::NotSaved;
}

// The bytes a reset writes for text of type (REG_SZ or REG_EXPAND_SZ: the
// text with its terminator, in the form CheckValueText reads; REG_DWORD:
// the decimal number). False for another type, or a text that type cannot
// hold exactly: then there is no reset to make.
bool ResetBytes(DWORD type, const std::string& text, std::string& bytes) {
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        if (text.find('\0') != std::string::npos) return false;
        bool lost = false;
        if (PathsAreUtf8()) {
            const std::wstring wide = WideOfUtf8(text);
            if (Utf8OfWide(wide.c_str(), static_cast<int>(wide.size())) != text) return false;
            bytes.assign(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(wchar_t));
        } else {
            bytes = AnsiOfPath(text, lost) + '\0';
        }
        return !lost;
    }
    if (type != REG_DWORD || text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // By hand: the runtime's conversion would bring imports Windows 98's
    // runtime library does not have.
    unsigned long long number = 0;
    for (const char c : text) number = number * 10 + static_cast<unsigned>(c - '0');
    if (number > 0xFFFFFFFFull) return false;
    bytes.clear();
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
    return true;
}

// The lines of one file to take out: by number (from 1), each only while
// that line still reads exactly its text.
struct TLineCut {
    size_t line;
    std::string text;
    size_t at;  // the entry's place in the call
    bool cut = false;
};

// text without the lines cuts names; lines end in LF or CR LF, and every
// other line keeps its bytes and its line end. False when none was cut.
bool CutLines(const std::string& text, std::vector<TLineCut>& cuts, std::string& after) {
    std::map<size_t, TLineCut*> byLine;
    for (TLineCut& c : cuts) byLine.emplace(c.line, &c);
    after.clear();
    after.reserve(text.size());
    bool any = false;
    size_t number = 1;
    for (size_t from = 0; from < text.size(); ++number) {
        const size_t lf = text.find('\n', from);
        const size_t next = lf == std::string::npos ? text.size() : lf + 1;
        size_t end = lf == std::string::npos ? text.size() : lf;
        if (end > from && lf != std::string::npos && text[end - 1] == '\r') --end;
        const auto c = byLine.find(number);
        if (c != byLine.end() && text.compare(from, end - from, c->second->text) == 0) {
            c->second->cut = true;
            any = true;
        } else {
            after.append(text, from, next - from);
        }
        from = next;
    }
    return any;
}

}  // namespace

const char* CheckFixResultText(TCheckFixResult result) {
    switch (result) {
        case TCheckFixResult::Fixed: return "fixed; a copy is in the quarantine";
        case TCheckFixResult::NotFixable: return "listed only; not fixed";
        case TCheckFixResult::Missing: return "gone since the check";
        case TCheckFixResult::Changed: return "changed since the check; left alone";
        case TCheckFixResult::NotSaved: return "no copy could be kept; left alone";
        case TCheckFixResult::NotFixed: return "could not be removed; the copy stays in the quarantine";
        case TCheckFixResult::IndexFailed: return "the quarantine's index could not be written; left alone";
    }
    return "";
}

std::vector<TCheckFixResult> FixCheckEntries(TQuarantineStore& store, const std::vector<TCheckEntry>& entries) {
    // The window and a command-line run beside it take turns with the
    // quarantine and its index, as for Repair.
    const TFolderLock lock(store.ProgramDir());
    std::vector<TCheckFixResult> results(entries.size(), TCheckFixResult::NotFixable);
    std::vector<TQuarantineStore::TValuePut> values;
    std::vector<TQuarantineStore::TKeyPut> keys;
    std::vector<TQuarantineStore::TFilePut> files;
    std::vector<size_t> valueAt, keyAt, fileAt;
    // Lines by file, the file named as the file system compares names.
    std::map<std::string, std::vector<TLineCut>> lines;
    std::map<std::string, std::string> lineFile;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TCheckEntry& e = entries[i];
        if (e.fix == TCheckFix::None) continue;
        // Only a value is reset; a reset of anything else is no fix known.
        if (e.fix == TCheckFix::Reset && e.placeKind != TCheckPlaceKind::Value) continue;
        switch (e.placeKind) {
            case TCheckPlaceKind::Value: {
                // What the system needs is set back, never taken away.
                const TCheckPlace* place = CheckValuePlace(e.rootName, e.keyPath, e.valueName);
                if (place && place->resetOnly && e.fix != TCheckFix::Reset) continue;
                TQuarantineStore::TValuePut put;
                put.rootName = e.rootName;
                put.keyPath = e.keyPath;
                put.valueName = e.valueName;
                put.isAsSeen = [data = e.data](const TRegValue& v) { return CheckValueText(v.type, v.data) == data; };
                if (e.fix == TCheckFix::Reset) {
                    put.reset = true;
                    put.resetTo.type = static_cast<uint32_t>(e.resetType);
                    if (!ResetBytes(e.resetType, e.resetData, put.resetTo.data)) continue;
                }
                values.push_back(std::move(put));
                valueAt.push_back(i);
                break;
            }
            case TCheckPlaceKind::Key:
                keys.push_back({e.rootName, e.keyPath, {}, {}});
                keyAt.push_back(i);
                break;
            case TCheckPlaceKind::File:
                files.push_back({e.file, {}, {}, {}});
                fileAt.push_back(i);
                break;
            case TCheckPlaceKind::FileLine: {
                const std::string key = UpperCaseAscii(e.file);
                lineFile.emplace(key, e.file);
                lines[key].push_back({e.line, e.name, i});
                break;
            }
        }
    }
    store.PutValues(values);
    for (size_t j = 0; j < values.size(); ++j) {
        results[valueAt[j]] = FromChange(values[j].result);
    }
    store.PutKeys(keys);
    for (size_t j = 0; j < keys.size(); ++j) {
        results[keyAt[j]] = FromKey(keys[j].result);
    }
    store.PutFiles(files, true);
    for (size_t j = 0; j < files.size(); ++j) {
        results[fileAt[j]] = FromFile(files[j].result);
    }
    // One copy and one rewrite a file, however many of its lines go.
    std::vector<TQuarantineStore::TCopyPut> copies;
    std::vector<std::vector<TLineCut>*> copyCuts;
    for (auto& [key, cuts] : lines) {
        std::vector<TLineCut>* each = &cuts;
        copies.push_back({lineFile[key],
                          [each](const std::string& now, std::string& after) { return CutLines(now, *each, after); },
                          {}, {}});
        copyCuts.push_back(each);
    }
    store.PutCopies(copies);
    for (size_t j = 0; j < copies.size(); ++j) {
        const ChangeResult r = copies[j].result;
        for (const TLineCut& c : *copyCuts[j])
            results[c.at] = r == ChangeResult::Held && !c.cut ? TCheckFixResult::Changed : FromChange(r);
    }
    return results;
}

}  // namespace tw
