#include "FuzzTargets.h"

#include "ini/BigIniFile.h"
#include "refdb/Lookup.h"
#include "refdb/ReferenceCheck.h"
#include "refdb/ReferenceDatabase.h"

#include <string>
#include <string_view>

namespace twfuzz {

// Parse, look up, change and print again: the paths a file's bytes reach.
void FuzzIni(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tw::TBigIniFile ini = tw::TBigIniFile::FromText(text);
    const std::string once = ini.Text();
    for (const std::string& section : ini.ReadSections()) {
        std::vector<std::string> keys;
        ini.ReadSection(section, keys);
        for (const std::string& key : keys) ini.ReadString(section, key, "");
        if (!keys.empty()) ini.WriteString(section, keys.front(), "changed");
    }
    ini.WriteString("Fuzz", "key", text.substr(0, 300));
    // The rewrite form reads back as itself.
    const tw::TBigIniFile again = tw::TBigIniFile::FromText(once);
    if (again.Text() != once) __builtin_trap();
}

// The whole load of a deciphered database, and the author's check of it.
void FuzzLoad(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tw::ReferenceDatabase db;
    const tw::SignatureTotals totals = tw::FillTables(tw::TBigIniFile::FromText(text), db);
    if (totals.process < totals.spyware) __builtin_trap();
    for (const std::string& key : db.FileTable.Keys)
        if (tw::FindSignature(key, db.FileTable.Keys) < 0) __builtin_trap();
    tw::CheckReferenceText(text);
}

}  // namespace twfuzz
