#include "browser/AutostartGuard.h"

#include "ui/Application.h"

#include <algorithm>

namespace tw {

const char kRunKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunOnceKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

namespace {

const char kCaption[] = "Hijack Protection";

// At the end of the program the monitors get this long, together, to end.
constexpr DWORD kMonitorEndMs = 2000;

RegMonitorRef StartMonitor(HWND target, HKEY root, const char* key) {
    RegMonitorRef monitor = TRegMonitorThread::Create();
    monitor->FWnd = target;
    monitor->FKey = key;
    monitor->FRootKey = root;
    // RunOnce is often missing until a setup writes it, and HKCU's Run
    // until a first program asks to start: a key made later is watched
    // from then on. The registry is left as it is: making the keys
    // ourselves would write into every user's hive for nothing.
    monitor->FWatchParentWhileMissing = true;
    monitor->ResumeMonitor();
    return monitor;
}

std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// What the user reads of an entry: where it is, what it holds, the file
// it starts when that is not plain in what it holds, and its maker.
std::string Description(const TCheckEntry& entry) {
    std::string text = CheckEntryPlace(entry) + "\n" + entry.data;
    if (!entry.target.file.empty() && entry.data.find(entry.target.file) == std::string::npos)
        text += "\nFile: " + entry.target.file;
    if (entry.group == TCheckGroup::Run) text += "\nMaker: " + (entry.maker.empty() ? "unknown" : entry.maker);
    return text;
}

const char* WhatHappened(const TCheckEntry& entry) {
    return entry.group == TCheckGroup::Hosts ? "A new line was written into the hosts file:"
                                              : "A new program was set to start with Windows:";
}

}  // namespace

TAutostartGuard::~TAutostartGuard() {
    StopMonitors();
    const DWORD start = GetTickCount();
    ForEachMonitor([start](TRegMonitorThread& monitor) {
        const DWORD used = GetTickCount() - start;
        monitor.WaitForEnd(used < kMonitorEndMs ? kMonitorEndMs - used : 0);
    });
}

void TAutostartGuard::ForEachMonitor(const std::function<void(TRegMonitorThread&)>& action) const {
    for (const RegMonitorRef& monitor : RunMonitors)
        if (monitor) action(*monitor);
    if (HostsMonitor) action(*HostsMonitor);
}

void TAutostartGuard::StartMonitors(HWND owner) {
    owner_ = owner;
    // Known before the monitors start: a change made between the two is
    // caught by the look at Activate.
    if (!baseline_.Exists() && ListGroup) {
        for (TCheckGroup group : {TCheckGroup::Run, TCheckGroup::Hosts}) {
            std::vector<TCheckEntry> entries = ListGroup(group);
            known_.insert(known_.end(), entries.begin(), entries.end());
        }
    }
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const char* key : {kRunKeyPath, kRunOnceKeyPath}) RunMonitors.push_back(StartMonitor(owner, root, key));
    const std::string folder = FolderOf(HostsPath);
    if (!folder.empty()) {
        HostsMonitor = TRegMonitorThread::Create();
        HostsMonitor->FWnd = owner;
        HostsMonitor->FFolder = folder;
        HostsMonitor->ResumeMonitor();
    }
}

void TAutostartGuard::Activate() {
    if (active_ || stopped_) return;
    active_ = true;
    Look(TCheckGroup::Run);
    Look(TCheckGroup::Hosts);
}

void TAutostartGuard::StopMonitors() {
    stopped_ = true;
    ForEachMonitor([](TRegMonitorThread& monitor) { monitor.StopMonitor(); });
}

bool TAutostartGuard::WMRegMonitorChange(HKEY root, const char* key) {
    const bool ours = std::any_of(RunMonitors.begin(), RunMonitors.end(), [&](const RegMonitorRef& m) {
        return m && m->FRootKey == root && key && m->FKey == key;
    });
    if (!ours) return false;
    ++ReportsReceived;
    Look(TCheckGroup::Run);
    return true;
}

void TAutostartGuard::WMFolderChange() {
    ++ReportsReceived;
    Look(TCheckGroup::Hosts);
}

void TAutostartGuard::Look(TCheckGroup group) {
    if (!active_ || stopped_ || !ListGroup) return;
    ++Looks;
    TAutostartDecision decision = DecideAutostartChanges(known_, ListGroup(group), &baseline_, OwnEntries,
                                                         host_.HijackProtectionOn(), asking_);
    known_.erase(std::remove_if(known_.begin(), known_.end(), [group](const TCheckEntry& e) { return e.group == group; }),
                 known_.end());
    known_.insert(known_.end(), decision.settled.begin(), decision.settled.end());
    if (!decision.remove.empty()) RemoveKnownPests(decision.remove);
    if (decision.ask.empty()) return;
    // All of them are pending from here: a look made while the first
    // question is up leaves the later ones to this look too.
    const size_t firstPending = asking_.size();
    asking_.insert(asking_.end(), decision.ask.begin(), decision.ask.end());
    struct Unpend {
        std::vector<TCheckEntry>& asking;
        size_t first;
        ~Unpend() { asking.resize(std::min(first, asking.size())); }
    } unpend{asking_, firstPending};
    for (const TCheckEntry& entry : decision.ask) Ask(entry);
}

std::vector<TCheckFixResult> TAutostartGuard::Fix(const std::vector<TCheckEntry>& entries) {
    if (!FixEntries) return std::vector<TCheckFixResult>(entries.size(), TCheckFixResult::NotFixable);
    // Paused while it writes, resumed whatever happens, also when a failure
    // travels on.
    ForEachMonitor([](TRegMonitorThread& monitor) { monitor.PauseMonitor(); });
    struct ResumeAll {
        const TAutostartGuard& guard;
        ~ResumeAll() {
            guard.ForEachMonitor([](TRegMonitorThread& monitor) { monitor.ResumeMonitor(); });
        }
    } resume{*this};
    std::vector<TCheckFixResult> results = FixEntries(entries);
    results.resize(entries.size(), TCheckFixResult::NotFixed);
    // An entry that is still there stays known, so it is not acted on at
    // every later look; one removed is asked about again if it comes back.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (results[i] != TCheckFixResult::Fixed)
            known_.push_back(entries[i]);
        else
            host_.AutostartRemoved(Description(entries[i]));
    }
    return results;
}

void TAutostartGuard::RemoveKnownPests(const std::vector<TCheckEntry>& entries) {
    const std::vector<TCheckFixResult> results = Fix(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TCheckEntry& e = entries[i];
        const std::string pest = e.pest.empty() ? std::string() : "\n\n" + e.pest;
        if (results[i] == TCheckFixResult::Fixed)
            Application().MessageBox(owner_,
                                     "A known pest was removed; a copy is kept in the quarantine.\n\n" +
                                         Description(e) + pest,
                                     kCaption, MB_OK | MB_ICONINFORMATION);
        else
            Application().MessageBox(owner_,
                                     std::string("A known pest could not be removed (") +
                                         CheckFixResultText(results[i]) + ").\n\n" + Description(e) + pest,
                                     kCaption, MB_OK | MB_ICONWARNING);
    }
}

void TAutostartGuard::Ask(const TCheckEntry& entry) {
    const std::string text = std::string(WhatHappened(entry)) + "\n\n" + Description(entry) +
                             "\n\nAllow it? Choose No to remove it (a copy is kept in the quarantine).";
    if (Application().MessageBox(owner_, text, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        known_.push_back(entry);
        // Without a baseline what is known already holds it: starting one
        // here, of this entry alone, would mark everything else new.
        if (baseline_.Exists() && !baseline_.Allow(entry))
            Application().MessageBox(owner_, "The baseline could not be written to \"" + baseline_.Path() + "\".",
                                     "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    const TCheckFixResult result = Fix({entry}).front();
    if (result != TCheckFixResult::Fixed)
        Application().MessageBox(owner_,
                                 std::string("It could not be removed (") + CheckFixResultText(result) + ").\n\n" +
                                     CheckEntryPlace(entry),
                                 kCaption, MB_OK | MB_ICONWARNING);
}

}  // namespace tw
