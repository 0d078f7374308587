#include "refdb/ReferenceDatabase.h"

#include "base/FileIo.h"
#include "base/Locale.h"
#include "base/Text.h"
#include "ini/BigIniFile.h"

#include <utility>

namespace tw {

void ReferenceDatabase::Clear() {
    for (SignatureTable* t : {&FileTable, &ChecksumTable, &CookieTable, &ProcessTable,
                              &RegistryTable})
        t->Clear();
}

namespace {

void Exchange(SignatureTable& t, size_t a, size_t b) {
    std::swap(t.Keys[a], t.Keys[b]);
    std::swap(t.Values[a], t.Values[b]);
}

// The two ranges left after a partition never overlap, so sorting them in
// either order gives the same table. Recursing into the smaller one and
// looping over the larger keeps the stack shallow for any input.
void QuickSort(SignatureTable& t, long lo, long hi) {
    while (lo < hi) {
        long i = lo, j = hi;
        const std::string pivot = t.Keys[static_cast<size_t>((lo + hi) / 2)];
        do {
            while (CompareKeys(t.Keys[static_cast<size_t>(i)], pivot) < 0) ++i;
            while (CompareKeys(t.Keys[static_cast<size_t>(j)], pivot) > 0) --j;
            if (i <= j) {
                Exchange(t, static_cast<size_t>(i), static_cast<size_t>(j));
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (j > lo) QuickSort(t, lo, j);
            lo = i;
        } else {
            if (i < hi) QuickSort(t, i, hi);
            hi = j;
        }
    }
}

void ReplaceByTextAfterEquals(std::vector<std::string>& lines) {
    for (std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) line.erase(0, eq + 1);
    }
}

void UpperCaseAll(std::vector<std::string>& keys) {
    for (std::string& k : keys) UpperCaseAsciiInPlace(k);
}

}  // namespace

void SortTable(SignatureTable& table) {
    if (table.Count() >= 2) QuickSort(table, 0, static_cast<long>(table.Count()) - 1);
}

SignatureTotals FillTables(const TBigIniFile& ini, ReferenceDatabase& db,
                           const MessagePump& pump) {
    SignatureTotals totals;

    ini.ReadSection("Checksums", db.ChecksumTable.Keys, pump);
    ini.ReadSectionValues("Checksums", db.ChecksumTable.Values);

    ini.ReadSection("Cookies", db.CookieTable.Keys, pump);
    ini.ReadSectionValues("Cookies", db.CookieTable.Values);
    ReplaceByTextAfterEquals(db.CookieTable.Values);

    ini.ReadSection("Files", db.FileTable.Keys, pump);
    UpperCaseAll(db.FileTable.Keys);
    ini.ReadSectionValues("Files", db.FileTable.Values);
    totals.spyware = db.FileTable.Count();

    // Every known file is also a process image worth ending.
    SignatureTable& proc = db.ProcessTable;
    ini.ReadSection("OtherKill", proc.Keys, pump);
    proc.Keys.insert(proc.Keys.end(), db.FileTable.Keys.begin(), db.FileTable.Keys.end());
    UpperCaseAll(proc.Keys);
    ini.ReadSectionValues("OtherKill", proc.Values);
    proc.Values.insert(proc.Values.end(), db.FileTable.Values.begin(), db.FileTable.Values.end());
    totals.process = proc.Count();

    ini.ReadSection("Registry", db.RegistryTable.Keys, pump);
    UpperCaseAll(db.RegistryTable.Keys);
    ini.ReadSectionValues("Registry", db.RegistryTable.Values);
    totals.registry = db.RegistryTable.Count();

    ReplaceByTextAfterEquals(db.FileTable.Values);
    ReplaceByTextAfterEquals(proc.Values);
    ReplaceByTextAfterEquals(db.RegistryTable.Values);

    SortTable(db.FileTable);
    SortTable(proc);
    SortTable(db.RegistryTable);
    SortTable(db.ChecksumTable);
    return totals;
}

namespace {

// Removes the deciphered copy however the load ends: the plain database
// must not be left lying in the temporary folder.
class TempFileGuard {
public:
    explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
    ~TempFileGuard() { RemoveFile(path_); }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    std::string path_;
};

void Fail(LoadReport& report, LoadReport::Outcome outcome, const char* status,
          const char* line3, const char* line4) {
    report.outcome = outcome;
    report.refStatus = status;
    report.fileStatus = "Status NOT OK";
    report.statusOk = false;
    report.details = {"Database NOT loaded.", std::string(26, '-'), line3, line4};
}

}  // namespace

void LoadReferenceDatabase(const std::string& programDir, const TCipherKey& key,
                           ReferenceDatabase& db, LoadReport& report, const MessagePump& pump) {
    report.details.clear();
    const std::string dataPath = programDir + "Reference.dat";
    if (!IsFile(dataPath)) {
        Fail(report, LoadReport::Outcome::FileMissing, "Database NOT loaded. Unable to find file.",
             "The Database REFERENCE.DAT does not exist", "in program directory.");
        return;
    }

    const std::string temp = CreateTempFileName();
    TempFileGuard removeTemp(temp);
    if (!DecipherFile(dataPath, temp, key)) {
        Fail(report, LoadReport::Outcome::BadFormat, "Database NOT loaded. File format incorrect.",
             "The Database REFERENCE.DAT is not in", "the appropiate format.");
        return;
    }

    TBigIniFile ini(temp);
    if (ini.ReadFailed()) ReadFileBytes(temp);  // let the platform's text tell why

    auto& out = report.details;
    out.push_back("Database loaded at: " + FormatDateTime(NowDateTime()));
    out.push_back(std::string(47, '-'));
    out.push_back("");
    out.push_back("File location: " + dataPath);
    out.push_back("");

    const SignatureTotals totals = FillTables(ini, db, pump);
    out.push_back("Total spyware signatures: " + FormatCount(static_cast<long long>(totals.spyware)));
    out.push_back("Total process signatures: " + FormatCount(static_cast<long long>(totals.process)));
    out.push_back("Total registry signatures: " +
                  FormatCount(static_cast<long long>(totals.registry)));
    out.push_back("Total signatures: " + FormatCount(static_cast<long long>(totals.all())));
    out.push_back("");
    const long long size = FileSizeOf(dataPath);
    out.push_back("Total size: " + FormatCount(size < 0 ? 0 : size) + " bytes");
}

}  // namespace tw
