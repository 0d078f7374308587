// The scan's order: the process phase, the file phase's folders, the end.
// The cookie phase and the file check are in FileScan.cpp, the registry
// phase in RegistryScan.cpp, the database's answers in Recognizer.cpp.
#include "engine/ScanEngine.h"

#include "base/Counter.h"
#include "base/Text.h"
#include "sys/SystemFolders.h"
#include "win/RegistryRoots.h"
#include "win/Wow64.h"

namespace tw {

std::string GetWindowsDir() { return WindowsFolder(); }

bool IsFixedDrive(char letter) {
    const char lower = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    const char root[] = {lower, ':', '\\', 0};
    return GetDriveTypeA(root) == DRIVE_FIXED;
}

TScanEngine::TScanEngine(const TRecognizer& recognizer, std::string programDir, TScanEngineHost& host)
    : recognizer_(recognizer), quarantineDir_(std::move(programDir) + "Quarantine\\"), host_(host) {
    walker_.OnFileFound = [this](const std::string& path) { FileFound(path); };
    if (std::string alias = SystemFolderAlias(); !alias.empty()) walker_.Aliases.push_back(std::move(alias));
    walker_.Stopped = [this] { return stopped_; };
    registryWalk_.Stopped = [this] { return stopped_; };
    registryWalk_.ProcessMessages = [this] { LetOthersRun(); };
    registryWalk_.OnKey = [this](HKEY root, const std::string& path, const std::string& name) {
        CheckRegistryKey(root, path, name);
    };
    walker_.OnNotWalked = [this](const std::string& folder) { NotWalked(folder); };
    registryWalk_.OnNotWalked = [this](HKEY root, const std::string& path) {
        NotWalked(RootKeyName(root) + "\\" + path);
    };
}

void TScanEngine::NotWalked(std::string where) {
    CountOne(counters_.NotWalked);
    if (firstNotWalked_.size() < kNotWalkedNamed) firstNotWalked_.push_back(std::move(where));
}

std::vector<std::string> TScanEngine::FoldersOf(ScanKind kind, const std::string& chosen) {
    switch (kind) {
        case ScanKind::Smart: return {GetWindowsDir()};
        case ScanKind::Folder: return {chosen};
        case ScanKind::Complete: break;
    }
    // The Program Files folder beside the Windows directory (for
    // C:\WINDOWS, C:\Program Files\), then every fixed drive.
    const std::string windows = GetWindowsDir();
    std::vector<std::string> folders{std::string(SplitAtLastBackslash(windows).folder) + "Program Files\\"};
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (IsFixedDrive(letter)) folders.push_back(std::string(1, letter) + ":\\");
    return folders;
}

void TScanEngine::Run(const TScanRequest& request) {
    Begin();
    request_ = request;
    ScanProcesses();
    ScanCookies();
    ScanFolders(FoldersOf(request_.kind, request_.folder));
    if (request_.registry) {
        request_.deepRegistry = host_.ScanRegistryDeeply(request_.deepRegistry);
        ScanRegistry(request_.deepRegistry);
    }
    End();
}

void TScanEngine::SetPhase(ScanPhase phase) {
    phase_ = phase;
    host_.ScanPhaseBegins(phase);
}

void TScanEngine::Begin() {
    stopped_ = false;
    counters_ = TScanCounters{};
    findings_.clear();
    firstNotWalked_.clear();
    reportedPaths_.clear();
    currentItem_ = "Scanning processes in memory...";
}

void TScanEngine::ScanProcesses() {
    SetPhase(ScanPhase::Processes);
    std::vector<TRunningImage> images;
    try {
        if (ListImages) images = ListImages();
    } catch (const std::exception&) {
        // A snapshot that cannot be taken shows no processes; the scan goes
        // on with its other phases.
        images.clear();
    }
    counters_.RunningProcesses = static_cast<int32_t>(images.size());
    for (const TRunningImage& image : images)
        if (std::optional<TFinding> finding = recognizer_.Process(image)) Found(std::move(*finding));
}

void TScanEngine::ScanFolders(const std::vector<std::string>& folders) {
    SetPhase(ScanPhase::Files);
    // Each folder is walked once: one walked on its own is not entered
    // again by a later walk that reaches it (Program Files, then its drive).
    walker_.Walked.clear();
    contentChecks_ = std::make_unique<TContentChecks>(
        [this](const std::string& path, TRecognizer::TKnownName name) { return recognizer_.FileContent(path, name); },
        [this](std::optional<TFinding> finding) {
            // Nothing is found after Stop.
            if (!finding || stopped_) return;
            if (std::optional<TFinding> kept = recognizer_.Unless(std::move(*finding))) Found(std::move(*kept));
        },
        [this] { LetOthersRun(); }, [this] { return stopped_; });
    // The workers end with the phase, also when a failure travels up.
    struct EndChecks {
        std::unique_ptr<TContentChecks>& checks;
        ~EndChecks() { checks.reset(); }
    } endChecks{contentChecks_};
    for (const std::string& folder : folders) {
        if (stopped_) break;
        walker_.Directory = folder;
        walker_.Walk();
        std::string walked = folder;
        while (!walked.empty() && walked.back() == '\\') walked.pop_back();
        if (!walked.empty()) walker_.Walked.push_back(std::move(walked));
    }
    walker_.Walked.clear();
    contentChecks_->Finish();
}

void TScanEngine::Stop() {
    stopped_ = true;
}

void TScanEngine::End() { SetPhase(ScanPhase::End); }

void TScanEngine::SetAside(size_t index) {
    if (index < findings_.size()) findings_.erase(findings_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TScanEngine::Found(TFinding finding) {
    if (finding.kind == TFindingKind::File || finding.kind == TFindingKind::Cookie) {
        if (!reportedPaths_.insert(UpperCaseAscii(finding.path)).second) return;
    }
    // A file that could not be read to check is listed, but it is not known
    // to be the pest: no counter claims it.
    if (!finding.unchecked) {
        CountOne(counters_.ObjectsRecognized);
        switch (finding.kind) {
            case TFindingKind::Process: CountOne(counters_.ProcessesIdentified); break;
            case TFindingKind::Cookie:
            case TFindingKind::File: CountOne(counters_.FilesIdentified); break;
            case TFindingKind::RegistryKey: CountOne(counters_.RegistryKeysIdentified); break;
            case TFindingKind::Autostart: break;
        }
    }
    findings_.push_back(std::move(finding));
    host_.ScanFound(findings_.back());
}

}  // namespace tw
