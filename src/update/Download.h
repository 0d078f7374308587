#pragma once
// The live update's download of a new Reference.dat. The program reads its
// database only at start-up, so a broken file put in place here would not
// show until the next start, and then as a database that will not load:
// nothing reaches the target unless the whole file arrived and is usable.

#include "refdb/Crypt.h"
#include "update/DatabaseInstall.h"

#include <cstddef>
#include <string>

namespace tw {


// The whole download, from the name lookup to the last byte. A database of
// a megabyte or two arrives well within it even over a dial-up line of a
// few kilobytes a second; a server still sending after five minutes is
// broken or hostile. The user need not wait for it: closing the dialog
// ends the download at any moment.
constexpr unsigned long kDownloadDeadlineMs = 5 * 60 * 1000;
// Connecting and any one wait for the next bytes: a server silent this
// long has gone away.
constexpr unsigned long kDownloadIdleMs = 15 * 1000;
// Redirects followed, each on the host first asked.
constexpr int kMaxRedirects = 5;

struct TDownloadLimits {
    size_t maxLength = kMaxReferenceLength;
    unsigned long deadlineMs = kDownloadDeadlineMs;
    unsigned long idleMs = kDownloadIdleMs;
};

// Downloads url (plain HTTP) and puts it in target's place in one step, but
// only when the server answered 200 on the host first asked, the body's
// end is proven (THttpReplyReader), it is no longer than maxLength, and it
// deciphers with key into a database that loads (IsUsableReferenceData),
// all within the limits. Anything else returns false and leaves target
// byte for byte as it was, with no temporary file beside it.
bool DownloadReferenceFile(const std::string& url, const std::string& target,
                           const TCipherKey& key, const TDownloadLimits& limits = {});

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
    bool Start(const std::string& url, const std::string& target, const TCipherKey& key,
               const TDownloadLimits& limits = {});
    // An event that is set once the download has ended, either way.
    void* Finished() const;
    // After Finished: whether target now holds the new database.
    bool Succeeded() const;
    // Ends the download: the target is left as it was, unless the new file
    // was already on its way into place, which is then waited for. Returns
    // whether the target was replaced after all.
    bool Cancel();

private:
    TDownloadJob* job_ = nullptr;
};

}  // namespace tw
