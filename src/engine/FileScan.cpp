// The two phases that look at files: the cookie phase, which reads each
// cookie file for the cookie signatures, and the file check the folder
// walker calls for every file, by name and checksum.
#include "engine/ScanEngine.h"

#include "base/Counter.h"
#include "base/Text.h"
#include "sys/PathFind.h"
#include "win/ShellFolders.h"

#include <shlobj.h>

namespace tw {

void TScanEngine::ScanCookies() {
    SetPhase(ScanPhase::Cookies);
    // A system that cannot name the folder has no cookies to look at.
    if (const auto folder = SpecialFolderPath(CSIDL_COOKIES)) ScanCookieFolder(*folder);
}

void TScanEngine::ScanCookieFolder(const std::string& folder) {
    currentItem_ = "Scanning for Internet Explorer cookies...";
    const std::string base = folder + "\\";
    TPathFind listing(base + "*@*.txt");
    if (!listing) return;
    // The loop ends as soon as Stop has come, before the next cookie file.
    LetOthersRun();
    if (stopped_) return;
    do {
        LetOthersRun();
        if (stopped_) break;
        const std::string name = listing.entry().name;
        currentItem_ = name;
        std::optional<TFinding> finding = recognizer_.CookieFile(base + name);
        CountOne(counters_.ObjectsScanned);
        if (finding) Found(std::move(*finding));
        LetOthersRun();
        if (stopped_) break;
    } while (listing.Next());
}

void TScanEngine::FileFound(const std::string& path) {
    LetOthersRun();
    const std::string_view folder = SplitAtLastBackslash(path).folder;
    // Files lying directly in the quarantine folder are neither shown,
    // counted nor checked; those in its subfolders are.
    if (SameName(folder, quarantineDir_)) return;
    currentItem_ = path;
    CountOne(counters_.ObjectsScanned);
    CountOne(counters_.FilesWalked);
    if (const TRecognizer::TKnownName name = recognizer_.FileName(path)) {
        CountOne(counters_.FilesRead);
        contentChecks_->Add(path, name);
    } else {
        contentChecks_->Release();
    }
    LetOthersRun();
}

}  // namespace tw
