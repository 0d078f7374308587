#pragma once
// The live update's download of a new Reference.dat and its signature,
// Reference.dat.sig. The program reads its database only at start-up, so a
// broken file put in place here would not show until the next start, and
// then as a database that will not load: nothing reaches the program's
// folder unless both files arrived whole and the pair passes
// CheckReferencePair (DatabaseInstall.h).

#include "refdb/Crypt.h"
#include "refdb/ReferenceSignature.h"
#include "update/DatabaseInstall.h"
#include "update/ProxySettings.h"
#include "update/UpdateOutcome.h"

#include <cstddef>
#include <string>

namespace tw {

// A signature file holds a few lines of a few hundred bytes each.
constexpr size_t kMaxSignatureLength = kMaxSignatureFileLength;

// The whole update, both files, from the first name lookup to the last
// byte. A database of a megabyte or two arrives well within it even over a
// dial-up line of a few kilobytes a second; a server still sending after
// five minutes is broken or hostile. The user need not wait for it:
// closing the dialog ends the download at any moment.
constexpr unsigned long kDownloadDeadlineMs = 5 * 60 * 1000;
// The longest the download goes without a byte from the network, whether
// it waits for a name, a connection or the next bytes: a server silent
// this long has gone away.
constexpr unsigned long kDownloadIdleMs = 15 * 1000;
// The slowest the download may average once it has had the time to look
// up the server, connect and get going. A trickle that keeps the idle
// limit at bay (a byte every few seconds) would otherwise hold the dialog
// for the whole deadline and end cut off anyway: under this rate even a
// small database does not arrive in it.
constexpr unsigned long kDownloadMinBytesPerSecond = 512;
constexpr unsigned long kDownloadRateGraceMs = 20 * 1000;
// Redirects followed for each file. Another host (a mirror) is followed
// too: what it serves proves itself by its signature, not by its host.
constexpr int kMaxRedirects = 5;

struct TDownloadLimits {
    size_t maxLength = kMaxReferenceLength;
    size_t maxSignatureLength = kMaxSignatureLength;
    unsigned long deadlineMs = kDownloadDeadlineMs;
    unsigned long idleMs = kDownloadIdleMs;
    unsigned long minBytesPerSecond = kDownloadMinBytesPerSecond;  // 0: no floor
    unsigned long rateGraceMs = kDownloadRateGraceMs;
};

// Where the live update finds the database; its signature is beside it.
// host: the update server, "name" or "name:port".
std::string UpdateSourceUrl(const std::string& host);

struct TUpdateRequest {
    std::string url;         // the database, plain HTTP; its signature is at url + ".sig"
    std::string programDir;  // where Reference.dat and its .sig are replaced, with its separator
    TCipherKey key{};
    TDownloadLimits limits;
    TProxySettings proxy;    // as the browser has it (ReadProxySettings)
};

// Fetches the signature, then the database, each through the proxy unless
// its host is on the bypass list (decided again at each redirect), and
// installs the pair when CheckReferencePair says Installed. A body counts
// only when its end is proven (THttpReplyReader) and the server then ended
// the connection with nothing more. Anything else leaves both files byte
// for byte as they were, with nothing beside them, and says why:
//  - Unreachable: no connection, or no HTTP status line before a failure
//    or the clock ran out; a status other than 200 or a redirect (a
//    missing file: 404); a Location that is not plain HTTP, or more than
//    kMaxRedirects;
//  - CutOff: a 200 or a redirect that then broke off, broke its framing
//    (a redirect without a Location), ran past its end or over its bound,
//    or ran out of time;
//  - TooSlow: after rateGraceMs it had averaged under minBytesPerSecond;
//  - ProxyCredentials: a proxy answered 407;
//  - what CheckReferencePair says of the pair, then what InstallCheckedPair
//    says: only a database newer than the one in use goes in.
TUpdateResult DownloadReferenceFile(const TUpdateRequest& request);

struct TDownloadJob;

// The same download on a thread of its own, so that the window that waits
// for it stays responsive and can cancel it. Only the object that started
// it waits for it; nothing here touches a window.
class TReferenceDownload {
public:
    TReferenceDownload() = default;
    ~TReferenceDownload();  // cancels a download still running
    TReferenceDownload(const TReferenceDownload&) = delete;
    TReferenceDownload& operator=(const TReferenceDownload&) = delete;

    // False when the thread could not be started.
    bool Start(const TUpdateRequest& request);
    // An event that is set once the download has ended, either way.
    void* Finished() const;
    // After Finished, or after Cancel: what became of the update
    // (Cancelled when a cancel came first).
    TUpdateResult Outcome() const;
    // Ends the download at once: the files are left as they were, unless
    // the new pair was already on its way into place, which is then waited
    // for. The thread leaves its connection on its own a moment later.
    // Returns whether the pair was replaced after all.
    bool Cancel();

private:
    TDownloadJob* job_ = nullptr;
    TUpdateResult outcome_ = TUpdateOutcome::Cancelled;  // once the job is let go
};

}  // namespace tw
