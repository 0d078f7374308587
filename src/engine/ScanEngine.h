#pragma once
// The scan engine: the system scan with no window. One scan is four phases
// (running processes, cookie files, the files below the folders of its
// kind, the class registrations); each thing the database knows becomes a
// typed finding (engine/Finding.h), told to the host as it is born and
// kept in report order. The window's scan pages (scan/ScanDriver), the
// command line (app/CommandLine) and the tests drive this same engine.
//
// Where a finding is born and where it goes:
//   TRecognizer::File/Process/CookieFile/Key  one question to the database,
//                                             answered with the finding
//                                             (exclusions already applied)
//   TScanEngine::Found                        counted, kept in Findings (the
//                                             one list), told to the host
//   TScanDriver (window)                      a row of the Report page, added
//                                             from Findings at the next tick
//   RepairFindings                            ended, held or deleted; a TFate
//   RenderScanReport                          a line of the saved report
//
// Who runs when: everything runs on the caller's thread, except the reads
// of the files whose names are known, which the file phase hands to two
// workers and whose findings come back to this thread in walk order
// (engine/ContentChecks.h). At fixed points
// (inside the lookups, before and after each file check, around each cookie
// file, at each registry key's walk and before a registry finding) the
// engine calls its host's ScanYield, where the window processes its
// messages; Stop may come there, and then each phase ends at its next test.

#include "engine/ContentChecks.h"
#include "engine/Exclusions.h"
#include "engine/Finding.h"
#include "engine/ProcessImages.h"
#include "engine/RecurseDir.h"
#include "engine/RegistryWalk.h"
#include "refdb/CookieMatcher.h"
#include "refdb/Lookup.h"
#include "refdb/ReferenceDatabase.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tw {

// One question to the database for each kind of thing a scan or the memory
// monitor meets, answered with the finding it makes (kind, where, what
// matched, the checksum, the database's description), or with nothing:
// unknown, or excluded by the user. The database and the exclusions are
// read-only here and outlive this; after either changes, DatabaseChanged.
class TRecognizer {
public:
    TRecognizer(const ReferenceDatabase& database, const TExclusions* exclusions, MessagePump pump = {});
    ~TRecognizer();

    // A running image: its name in the process signatures and its bytes'
    // checksum listed for that name.
    std::optional<TFinding> Process(const TRunningImage& image) const;
    // A file: the same against the file signatures; a file whose name is
    // known but which cannot be read is a finding marked unchecked. A file
    // with the system attribute, or of the platform's maker, is none.
    std::optional<TFinding> File(const std::string& path) const;
    // File in its halves, for the scan's file phase. The name: whether the
    // file's name is one the check must read the file for (lets the window
    // process messages). The content: the file read and checked; it asks
    // nothing of the window nor of the exclusions, so any thread may run
    // it; what it finds then goes through Unless on the scan's thread.
    using TKnownName = SignatureLookup::TNameMatch;
    TKnownName FileName(const std::string& path) const;
    std::optional<TFinding> FileContent(const std::string& path, TKnownName name) const;
    // The finding, unless the user's exclusions cover it.
    std::optional<TFinding> Unless(TFinding finding) const;
    // A cookie file holding a cookie signature's text; one that cannot be
    // read is none.
    std::optional<TFinding> CookieFile(const std::string& path) const;
    // A registry key named by a registry signature, below root\path.
    std::optional<TFinding> Key(HKEY root, const std::string& path, const std::string& name) const;

    void DatabaseChanged();

private:
    const TCookieMatcher& CookieMatcher() const;

    const ReferenceDatabase& database_;
    const TExclusions* exclusions_;
    MessagePump pump_;
    std::unique_ptr<SignatureLookup> lookup_;
    mutable std::unique_ptr<TCookieMatcher> cookieMatcher_;
};

enum class ScanPhase { Ready, Processes, Cookies, Files, Registry, End };

// Which folders the file phase walks: the Windows directory (the smart
// check), the Program Files folder and every fixed drive (the complete
// check), or one folder the user chose.
enum class ScanKind { Smart, Complete, Folder };

struct TScanCounters {
    int32_t RunningProcesses = 0;
    int32_t ObjectsScanned = 0;
    int32_t ObjectsRecognized = 0;
    // The Scanning page's "new" count: every object this scan recognized.
    int32_t NewObjects() const { return ObjectsRecognized; }
    int32_t FilesIdentified = 0;
    int32_t ProcessesIdentified = 0;
    int32_t RegistryKeysIdentified = 0;
    // The files of the file phase handed to the file check (a part of
    // ObjectsScanned): what a complete scan's progress is measured in.
    int32_t FilesWalked = 0;
    // The files of the file phase whose name is known, so that the check
    // read them for their checksum (a part of FilesWalked).
    int32_t FilesRead = 0;
    // Folders and keys the walks could not enter, and what lies below them
    // was not looked at.
    int32_t NotWalked = 0;
};

// What the engine tells whoever runs it.
class TScanEngineHost {
public:
    virtual ~TScanEngineHost() = default;
    // A point where others may run: the window processes its messages.
    virtual void ScanYield() {}
    virtual void ScanPhaseBegins(ScanPhase) {}
    // A finding, already counted and kept.
    virtual void ScanFound(const TFinding&) {}
    // Asked as the registry phase begins: whether to walk the registry
    // deeply. The window answers from its options as they stand then.
    virtual bool ScanRegistryDeeply(bool requested) { return requested; }
};

struct TScanRequest {
    ScanKind kind = ScanKind::Smart;
    std::string folder;     // ScanKind::Folder
    bool registry = true;   // run the registry phase
    bool deepRegistry = false;
};

class TScanEngine {
public:
    // programDir ends with its backslash: the files lying directly in its
    // Quarantine folder are not looked at.
    TScanEngine(const TRecognizer& recognizer, std::string programDir, TScanEngineHost& host);

    // A whole scan, its four phases in order, then the end.
    void Run(const TScanRequest& request);
    // The request of the scan Run last ran, deepRegistry as the host
    // answered it.
    const TScanRequest& Request() const { return request_; }

    // Steps of Run, for the tests and benchmarks that run a phase on a
    // folder or key of their own; the window tells End itself when a phase
    // failed, so that it settles.
    void Begin();
    void ScanProcesses();
    void ScanCookieFolder(const std::string& folder);
    // Walks each folder in turn until stopped.
    void ScanFolders(const std::vector<std::string>& folders);
    void ScanRegistry(bool deep);
    void ScanRegistryKey(HKEY root, const std::string& path);
    void End();

    // Every phase ends at its next test; the next Begin clears it.
    void Stop();
    bool Stopped() const { return stopped_; }
    ScanPhase Phase() const { return phase_; }

    const TScanCounters& Counters() const { return counters_; }
    // The first of the folders and keys counted in NotWalked, by name.
    const std::vector<std::string>& FirstNotWalked() const { return firstNotWalked_; }
    static constexpr size_t kNotWalkedNamed = 5;
    const std::vector<TFinding>& Findings() const { return findings_; }
    // The user set this finding aside ("Always ignore"): it leaves the
    // findings, and the counters stay as they were.
    void SetAside(size_t index);
    // The item being looked at, as the Scanning page shows it.
    const std::string& CurrentItem() const { return currentItem_; }
    // CurrentItem as the program's paths are shown (a key's path is the
    // program's text too).
    const std::string& ShownItem() const { return currentItem_; }
    void SetCurrentItem(std::string text) { currentItem_ = std::move(text); }

    // The running images of the process phase; a snapshot that cannot be
    // taken travels up, and the phase then looks at none.
    std::function<std::vector<TRunningImage>()> ListImages = RunningImages;

    // The folders a scan of this kind walks, in order.
    static std::vector<std::string> FoldersOf(ScanKind kind, const std::string& chosen);

private:
    void ScanCookies();
    void SetPhase(ScanPhase phase);
    void FileFound(const std::string& path);
    void CheckRegistryKey(HKEY root, const std::string& path, const std::string& name);
    void NotWalked(std::string where);
    // A file reached twice is one finding: a cookie file the file phase
    // meets again among a drive's files, or a Program Files the drive's walk
    // reaches by another form of its name than the Windows directory gives
    // (its short name, or letters outside ASCII in another case), which
    // the walk cannot tell is the folder it walked already.
    void Found(TFinding finding);
    void LetOthersRun() { host_.ScanYield(); }

    const TRecognizer& recognizer_;
    const std::string quarantineDir_;  // programDir + "Quarantine\"
    TScanEngineHost& host_;
    ScanPhase phase_ = ScanPhase::Ready;
    bool stopped_ = false;
    TScanRequest request_;
    TScanCounters counters_;
    std::vector<TFinding> findings_;
    std::vector<std::string> firstNotWalked_;
    std::unordered_set<std::string> reportedPaths_;  // upper-cased
    std::string currentItem_;
    std::string rootName_;  // of the registry root being walked
    TRecurseDir walker_;
    // The file phase's reads, behind its walk; only while it runs.
    std::unique_ptr<TContentChecks> contentChecks_;
    TRegistryWalk registryWalk_;
};

// The system's Windows directory, of any length, normally without a
// trailing backslash; empty when it cannot be read.
std::string GetWindowsDir();
// Whether the drive with this letter is a fixed disk.
bool IsFixedDrive(char letter);
// A file's own name (a path part of the program's) as the database keeps
// names, in the system's code page; nothing when the code page has no form
// for one of its characters.
std::optional<std::string> DatabaseFormOfName(std::string_view name);

}  // namespace tw
