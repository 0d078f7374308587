/*
 * Turns a finished scan's heading, findings and fates into plain text and writes that text to
 * disk. The rendering functions build a string and touch no file, so the same text can be shown,
 * compared or saved. Saving is a separate step that picks the file's encoding from the form the
 * program's paths have on this system. Names and reasons that come from outside pass through one
 * cleaning helper, which keeps the line layout intact.
 */
#include "engine/ScanReport.h"

#include "base/FileIo.h"
#include "base/Locale.h"
#include "sys/TextForms.h"
#include "sys/PathFile.h"

#include <windows.h>

namespace tw {

namespace {

// A key's name may hold any character, a line break too; one finding is
// one line whatever its names hold.
std::string OneLine(std::string text) {
    // The cast matters: where char is signed, the bytes of a UTF-8 letter such as C3 A9 are
    // negative and would be replaced too. Tabs count as control characters here.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return text;
}

std::string KindOfScan(const TScanRequest& request) {
    std::string text;
    switch (request.kind) {
        case ScanKind::Smart: text = "smart system check"; break;
        case ScanKind::Complete: text = "complete system check"; break;
        case ScanKind::Folder: text = "the folder " + request.folder; break;
    }
    // A deep request without the registry phase adds nothing to the text.
    if (request.registry) text += request.deepRegistry ? ", registry (deep)" : ", registry";
    return OneLine(text);
}

}  // namespace

std::string DatabaseLine(const TReportHeading& heading) {
    return "Database: " + (heading.databaseDate.empty() ? std::string("date unknown") : heading.databaseDate) + ", " +
           FormatCount(static_cast<long long>(heading.signatureCount)) + " signatures";
}

std::string RenderScanReport(const TReportHeading& heading, const std::vector<TFinding>& findings,
                             const std::vector<TFate>& fates) {
    // Autostart findings have no group of their own but still count in the total: one file, one
    // cookie and one autostart entry give "Found: 3" with groups that add up to 2.
    int processes = 0, files = 0, cookies = 0, keys = 0;
    for (const TFinding& f : findings) {
        switch (f.kind) {
            case TFindingKind::Process: ++processes; break;
            case TFindingKind::File: ++files; break;
            case TFindingKind::Cookie: ++cookies; break;
            case TFindingKind::RegistryKey: ++keys; break;
            case TFindingKind::Autostart: break;
        }
    }
    std::string text;
    const auto line = [&text](const std::string& l) { text += l + "\r\n"; };
    line("Tarnwick scan report");
    line("Date: " + heading.when);
    line("Program version: " + heading.programVersion);
    line(DatabaseLine(heading));
    const TDatabaseVersion& version = heading.databaseVersion;
    // The reader's problem text is shown just when a version is neither valid nor absent.
    line("Database version: " +
         (version.Valid() ? version.NumberAndDate()
          : version.state == TDatabaseVersion::State::None ? std::string("none")
                                                            : "cannot be read (" + OneLine(version.problem) + ")"));
    if (!heading.ageWarning.empty()) line(heading.ageWarning);
    line("Scan: " + KindOfScan(heading.request));
    line("Objects scanned: " + FormatCount(heading.objectsScanned));
    if (heading.notWalked > 0) {
        std::string names;
        for (const std::string& name : heading.firstNotWalked) names += (names.empty() ? "" : ", ") + OneLine(name);
        // The heading names the first few places while the count covers them all: with 7 not
        // walked and 5 named, the list ends in ", ...".
        if (static_cast<size_t>(heading.notWalked) > heading.firstNotWalked.size()) names += ", ...";
        line("Could not be walked: " + FormatCount(heading.notWalked) + (names.empty() ? "" : " (" + names + ")"));
    }
    line("Found: " + FormatCount(static_cast<long long>(findings.size())) + " (processes " + FormatCount(processes) +
         ", files " + FormatCount(files) + ", cookies " + FormatCount(cookies) + ", registry keys " +
         FormatCount(keys) + ")");
    if (!heading.failure.empty()) line("Could not scan: " + OneLine(heading.failure));
    if (!findings.empty()) line("");
    for (size_t i = 0; i < findings.size(); ++i) {
        const TFinding& f = findings[i];
        // The database's texts are in the code page; the report is in the
        // form of the program's paths.
        std::string description = PathOfAnsi(f.description);
        if (f.unchecked) description += kCouldNotBeChecked;
        // fates is matched to findings by index, so both must be in the same order.
        const TFate fate = i < fates.size() ? fates[i] : TFate::Found;
        const std::string where = FindingWhere(f);
        line(std::string(KindText(f.kind)) + " | " + OneLine(where) + " | " + OneLine(description) +
             " | " + FateText(fate));
    }
    return text;
}

void SaveScanReport(const std::string& path, const std::string& text) {
    // Notepad reads UTF-16 with its byte order mark on NT 4.0 and later, in
    // any code page; Windows 98's reads the code page, which is what the
    // text is in there.
    if (!PathsAreUtf8()) return ReplaceFileBytes(path, text);
    const std::wstring wide = WideOfUtf8(text);
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + wide.size() * 2);
    // Low byte first, as the mark FF FE announces: "A" becomes 41 00. The bytes are appended one
    // at a time because half of them are often zero, which would end a C string.
    for (const wchar_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    ReplaceFileBytes(path, bytes);
}

std::string FileDateText(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!PathAttributesEx(path, data)) return {};
    FILETIME local;
    SYSTEMTIME st;
    // The file time is in UTC. This conversion applies the daylight saving in force now, not that
    // of the file's date, so a summer file can read an hour off in winter.
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st))
        return {};
    return FormatDateTime(EncodeDateTime({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                                          st.wSecond, 0}));
}

}  // namespace tw
