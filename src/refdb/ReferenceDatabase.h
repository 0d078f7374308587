#pragma once
// The five signature tables and the loader that fills them from
// Reference.dat once per run. After loading the tables are read-only: the
// scan, the monitor and the quarantine list look things up in them while
// the window processes messages, and nothing ever changes them under a
// lookup.

#include "base/MessagePump.h"
#include "refdb/Crypt.h"

#include <string>
#include <string_view>
#include <vector>

namespace tw {

class TBigIniFile;

// Two parallel lists: entry i is Keys[i], Values[i].
struct SignatureTable {
    std::vector<std::string> Keys;
    std::vector<std::string> Values;

    size_t Count() const { return Keys.size(); }
    void Clear() { Keys.clear(); Values.clear(); }
};

struct ReferenceDatabase {
    SignatureTable FileTable;      // "Files": upper-cased names, descriptions; sorted
    SignatureTable ChecksumTable;  // "Checksums": names as stored, whole lines; sorted
    SignatureTable CookieTable;    // "Cookies": texts, descriptions; file order
    SignatureTable ProcessTable;   // "OtherKill" then "Files": upper-cased names; sorted
    SignatureTable RegistryTable;  // "Registry": upper-cased key names; sorted

    void Clear();
};

// The quicksort of the tables, keys and values moving together. Its order
// for equal keys is part of what the lookups return, so it must stay this
// exact partition scheme.
void SortTable(SignatureTable& table);

// Fills the five tables from a parsed database (steps 7 to 16 of the load),
// letting the window process messages after each key read. Returns the
// four totals the Details page shows.
struct SignatureTotals {
    size_t spyware = 0, process = 0, registry = 0;
    size_t all() const { return spyware + process + registry; }
};
SignatureTotals FillTables(const TBigIniFile& ini, ReferenceDatabase& db,
                           const MessagePump& pump = {});

// What the load reports to the Status and Details pages.
struct LoadReport {
    enum class Outcome { Loaded, FileMissing, BadFormat };
    Outcome outcome = Outcome::Loaded;
    std::string refStatus = "Startup complete.";               // lblRefStatus
    std::string fileStatus = "Remember to update regularly.";  // lblFileStatus
    bool statusOk = true;                                      // green, else red
    std::vector<std::string> details;                          // DetailsMemo lines
};

// Deciphers programDir + "Reference.dat" into a temporary file, fills the
// tables and writes the report. The temporary file is removed in every
// case. A failure after the file was found travels up as Failure; the
// report then keeps the lines written so far.
void LoadReferenceDatabase(const std::string& programDir, const TCipherKey& key,
                           ReferenceDatabase& db, LoadReport& report,
                           const MessagePump& pump = {});

}  // namespace tw
