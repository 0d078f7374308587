#pragma once
// The five signature tables and the loader that fills them from
// Reference.dat once per run. After loading the tables are read-only: the
// scan, the monitor and the quarantine list look things up in them while
// the window processes messages, and nothing ever changes them under a
// lookup.

#include "base/FileIo.h"
#include "base/Locale.h"
#include "base/MessagePump.h"
#include "refdb/Crypt.h"
#include "refdb/DatabaseVersion.h"
#include "refdb/SignatureTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The database beside the executable, and the five sections the load reads.
inline constexpr char kReferenceFileName[] = "Reference.dat";
inline constexpr char kFilesSection[] = "Files";
inline constexpr char kChecksumsSection[] = "Checksums";
inline constexpr char kOtherKillSection[] = "OtherKill";
inline constexpr char kCookiesSection[] = "Cookies";
inline constexpr char kRegistrySection[] = "Registry";

struct ReferenceDatabase {
    SignatureTable FileTable;      // "Files": upper-cased names, descriptions; sorted
    SignatureTable ChecksumTable;  // "Checksums": names as stored, whole lines; sorted
    SignatureTable CookieTable;    // "Cookies": texts, descriptions; file order
    SignatureTable ProcessTable;   // "OtherKill" then "Files": upper-cased names; sorted
    SignatureTable RegistryTable;  // "Registry": upper-cased key names; sorted
    TDatabaseVersion Version;      // "Version": how new the database says it is

    void Clear();

    // Entries a lookup can find something by: files, processes, registry
    // keys and cookies (Totals().all()). A database without any identifies
    // nothing.
    size_t SignatureCount() const;
};

// The signatures of each kind a lookup can find something by; the Details
// page, the saved report and the checker all count by these. Every known
// file is a process signature too, so it counts in both.
struct SignatureTotals {
    size_t spyware = 0, process = 0, registry = 0, cookie = 0;
    size_t all() const { return spyware + process + registry + cookie; }
};
SignatureTotals Totals(const ReferenceDatabase& db);

// "Total spyware signatures: 1,234", one line for each kind and the total
// of the lines above it, with the locale's thousands separator.
std::vector<std::string> TotalsLines(const SignatureTotals& totals);

// Fills the five tables from a deciphered database (steps 7 to 16 of the
// load), by the rules of the cached INI file, letting the window process
// messages after each entry read. The tables keep the buffer and refer
// into it; it is changed on the way (keys upper-cased where the tables
// want them so). Returns the totals.
SignatureTotals FillTables(ByteBuffer plainText, ReferenceDatabase& db, const MessagePump& pump = {});
// The same over a copy of the text.
SignatureTotals FillTables(std::string_view plainText, ReferenceDatabase& db, const MessagePump& pump = {});

// Deciphers a whole database and fills the tables from it: the load
// without its file, for a database that is still in memory (the live
// update's download). Returns the totals.
SignatureTotals LoadReferenceData(std::string_view enciphered, const TCipherKey& key, ReferenceDatabase& db,
                                  const MessagePump& pump = {});

// What the load reports to the Status and Details pages.
struct LoadReport {
    enum class Outcome { Loaded, FileMissing, BadFormat };
    Outcome outcome = Outcome::Loaded;
    std::string refStatus = "Startup complete.";               // lblRefStatus
    std::string fileStatus = "Remember to update regularly.";  // lblFileStatus
    bool statusOk = true;                                      // green, else red
    bool statusWarning = false;  // fileStatus is a reminder: the warning colour
    std::vector<std::string> details;                          // DetailsMemo lines
    // Whether the signature file beside it holds a line that verifies with
    // a key the program knows. A database without one still loads: it may
    // be an older version's, copied by hand; the pages say so.
    bool signedByKnownKey = false;
    // What the database says of itself, for the Status page and the report.
    TDatabaseVersion version;
};

// Why a scan or a monitor pass with this database would recognise
// nothing: the load's own reason when it did not load, or that it holds no
// signatures; nothing when it is usable. The window and the command line
// both refuse to scan by this.
std::optional<std::string> UnusableReason(const LoadReport& report, const ReferenceDatabase& db);

// Reads and deciphers programDir + kReferenceFileName in memory, fills the
// tables and writes the report. The deciphered text never reaches the
// disk; the temporary file the load has always reserved is still made,
// stays empty and is removed in every case, so a temporary folder that
// refuses it ends the load as it always did ("GetTempFileName API
// failed."). A failure after the file was found travels up as Failure; the
// report then keeps the lines written so far.
// today is the date-time the age is reckoned from (NowDateTime()).
void LoadReferenceDatabase(const std::string& programDir, const TCipherKey& key,
                           ReferenceDatabase& db, LoadReport& report,
                           const MessagePump& pump = {}, double today = NowDateTime());

}  // namespace tw
