// The two phases that look at files: the cookie phase, which reads each
// cookie file for the cookie signatures, and the file check the folder
// walker calls for every file, by name and checksum.
#include "scan/ScanDriver.h"

#include "base/Text.h"
#include "refdb/Lookup.h"
#include "scan/VersionInfo.h"
#include "win/Handle.h"
#include "win/ShellFolders.h"

#include <shlobj.h>

namespace tw {

void TScanDriver::ScanCookies() {
    // A system that cannot name the folder has no cookies to look at.
    if (const auto folder = SpecialFolderPath(CSIDL_COOKIES)) ScanCookieFolder(*folder);
}

void TScanDriver::ScanCookieFolder(const std::string& folder) {
    ShowItem("Scanning for Internet Explorer cookies...");
    const std::string base = folder + "\\";
    WIN32_FIND_DATAA entry;
    const UniqueFind listing(FindFirstFileA((base + "*@*.txt").c_str(), &entry));
    if (!listing) return;
    // The loop ends as soon as Stop has changed the button, before the
    // next cookie file.
    ProcessMessages();
    if (stopButton_ != StopButtonAction::Stop) return;
    const TCookieMatcher& matcher = CookieMatcher();
    const SignatureTable& table = database_.CookieTable;
    const MessagePump pump = [this] { ProcessMessages(); };
    do {
        ProcessMessages();
        if (stopButton_ != StopButtonAction::Stop) break;
        const std::string name = entry.cFileName;
        currentItem_ = name;
        int match = -1;
        try {
            match = matcher.FindInFile(base + name, pump);
        } catch (const std::exception&) {
            // A cookie file that cannot be read (locked, or a folder of
            // that name) is counted and is no match; the scan goes on.
        }
        Increase(counters_.ObjectsScanned);
        if (match >= 0) {
            TFinding finding;
            finding.kind = TFindingKind::Cookie;
            finding.path = base + name;
            finding.matched = table.Keys[static_cast<size_t>(match)];
            // What Repair checks again before it moves the file: the cookie
            // file as it was when it matched.
            finding.checksum = FileMd5(finding.path);
            finding.unchecked = finding.checksum.empty();
            finding.description = table.Values[static_cast<size_t>(match)];
            Found(std::move(finding));
        }
        ProcessMessages();
        if (stopButton_ != StopButtonAction::Stop) break;
    } while (FindNextFileA(listing.get(), &entry));
}

void TScanDriver::RecurseDirFileFound(const std::string& path) {
    ProcessMessages();
    const size_t cut = path.find_last_of('\\');
    const std::string_view folder = std::string_view(path).substr(0, cut == std::string::npos ? 0 : cut + 1);
    // Files lying directly in the quarantine folder are neither shown,
    // counted nor checked; those in its subfolders are.
    if (SameName(folder, quarantineDir_)) return;
    currentItem_ = path;
    Increase(counters_.ObjectsScanned);
    const std::string name(FileNamePart(path));
    const SignatureTable& table = database_.FileTable;
    const auto check = Lookup().CheckFile(path, name, table.Keys);
    const int match = check.unreadable ? check.nameIndex : check.index;
    if (match >= 0 && IsReportableFile(path)) {
        TFinding finding;
        finding.kind = TFindingKind::File;
        finding.path = path;
        finding.matched = name;
        finding.checksum = check.checksum;
        finding.unchecked = check.unreadable;
        finding.description = table.Values[static_cast<size_t>(match)];
        Found(std::move(finding));
    }
    ProcessMessages();
}

}  // namespace tw
