// Win32 body of Download.h: one HTTP/1.1 GET of our own over Winsock.
//
// Why not the system's URL download or WinINet: neither tells a
// connection that broke off from one the server ended, and neither shows
// the chunk framing, so neither can prove that a body is whole
// (HttpReply.h); both send headers of their own (a User-Agent, cache
// directives) and follow redirects to any host; and either, imported by
// the program, keeps it from starting where it is missing. Winsock is on
// every Windows the program is for, and is loaded here only while an
// update runs.
//
// The body is held in memory until it has passed every check, and only
// then written: ReplaceFileContents stages it beside the target and moves
// it over the target in one step. A refused download never touches the
// target's folder.
//
// Who runs when. The dialog starts a TReferenceDownload, whose thread runs
// the download and sets an event at its end; the dialog waits for that
// event while it goes on handling its messages. Cancelling and putting the
// new file in place exclude each other through one state word changed only
// by interlocked operations: the thread replaces the target only after it
// moved the state from Running to Committing, and Cancel gives up the
// download only if it moves the state from Running to Cancelled. The
// thread looks at the state at least every kCancelPollMs while it waits on
// the network. The job is shared by the thread and its starter and freed
// by whichever lets go last, so a dialog that closes may leave behind a
// thread stuck in a name lookup, which ends on its own without touching
// the target.
#include <winsock2.h>

#include "update/Download.h"

#include "base/FileIo.h"
#include "update/HttpReply.h"
#include "update/UpdateValidation.h"
#include "win/Thread.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tw {

namespace {

constexpr DWORD kCancelPollMs = 50;
// How long a cancel waits for the thread to leave its connection.
constexpr DWORD kCancelWaitMs = 2000;

enum : LONG { kRunning, kCancelled, kCommitting, kEnded };

template <typename F>
bool Bind(HMODULE module, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

// Winsock for the length of one download. Where the Winsock 2 library is
// missing (the 95 family without its update), the first one has the same
// functions; nothing newer than it is used.
class WinsockLibrary {
public:
    WinsockLibrary() {
        for (const char* name : {"ws2_32.dll", "wsock32.dll"}) {
            module_ = LoadLibraryA(name);
            if (module_ && BindAll()) break;
            if (module_) FreeLibrary(module_);
            module_ = nullptr;
        }
        WSADATA data;
        started_ = module_ && WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    ~WinsockLibrary() {
        if (started_) WSACleanup();
        if (module_) FreeLibrary(module_);
    }
    WinsockLibrary(const WinsockLibrary&) = delete;
    WinsockLibrary& operator=(const WinsockLibrary&) = delete;
    bool Ready() const { return started_; }

    decltype(&::WSAStartup) WSAStartup = nullptr;
    decltype(&::WSACleanup) WSACleanup = nullptr;
    decltype(&::WSAGetLastError) WSAGetLastError = nullptr;
    decltype(&::socket) socket = nullptr;
    decltype(&::closesocket) closesocket = nullptr;
    decltype(&::ioctlsocket) ioctlsocket = nullptr;
    decltype(&::connect) connect = nullptr;
    decltype(&::select) select = nullptr;
    decltype(&::send) send = nullptr;
    decltype(&::recv) recv = nullptr;
    decltype(&::inet_addr) inet_addr = nullptr;
    decltype(&::gethostbyname) gethostbyname = nullptr;
    decltype(&::htons) htons = nullptr;

private:
    bool BindAll() {
        return Bind(module_, "WSAStartup", WSAStartup) && Bind(module_, "WSACleanup", WSACleanup) &&
               Bind(module_, "WSAGetLastError", WSAGetLastError) && Bind(module_, "socket", socket) &&
               Bind(module_, "closesocket", closesocket) &&
               Bind(module_, "ioctlsocket", ioctlsocket) && Bind(module_, "connect", connect) &&
               Bind(module_, "select", select) && Bind(module_, "send", send) &&
               Bind(module_, "recv", recv) && Bind(module_, "inet_addr", inet_addr) &&
               Bind(module_, "gethostbyname", gethostbyname) && Bind(module_, "htons", htons);
    }
    HMODULE module_ = nullptr;
    bool started_ = false;
};

// The download's two clocks: one deadline for the whole of it, and the
// wait for the next bytes, started again by every byte that arrives.
class DownloadClock {
public:
    explicit DownloadClock(const TDownloadLimits& limits)
        : limits_(limits), start_(GetTickCount()), progress_(start_) {}
    void Progress() { progress_ = GetTickCount(); }
    // Milliseconds until either runs out; 0 once one has.
    DWORD Left() const {
        const DWORD now = GetTickCount();
        const DWORD total = now - start_, idle = now - progress_;
        if (total >= limits_.deadlineMs || idle >= limits_.idleMs) return 0;
        return std::min<DWORD>(limits_.deadlineMs - total, limits_.idleMs - idle);
    }

private:
    const TDownloadLimits& limits_;
    DWORD start_, progress_;
};

fd_set SetOfOne(SOCKET socket) {
    fd_set set;
    set.fd_count = 1;
    set.fd_array[0] = socket;
    return set;
}

// One connection to one server, non-blocking, so that every wait on it
// keeps an eye on the clock and on a cancel.
class Connection {
public:
    Connection(const WinsockLibrary& ws, DownloadClock& clock, const volatile LONG& state)
        : ws_(ws), clock_(clock), state_(state) {}
    ~Connection() {
        if (socket_ != INVALID_SOCKET) ws_.closesocket(socket_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open(const THttpUrl& url) {
        unsigned long address = ws_.inet_addr(url.host.c_str());
        if (address == INADDR_NONE) {
            // A name lookup cannot be cut short; it has time limits of its
            // own, and the clock is looked at right after it.
            const hostent* host = ws_.gethostbyname(url.host.c_str());
            if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list[0])
                return false;
            std::memcpy(&address, host->h_addr_list[0], 4);
        }
        if (state_ != kRunning || clock_.Left() == 0) return false;
        socket_ = ws_.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (socket_ == INVALID_SOCKET) return false;
        u_long nonBlocking = 1;
        if (ws_.ioctlsocket(socket_, FIONBIO, &nonBlocking) != 0) return false;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = ws_.htons(static_cast<u_short>(url.port));
        to.sin_addr.s_addr = address;
        if (ws_.connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
            (ws_.WSAGetLastError() != WSAEWOULDBLOCK || !Wait(true)))
            return false;
        clock_.Progress();
        return true;
    }

    bool Send(const std::string& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            const int n = ws_.send(socket_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n != SOCKET_ERROR || ws_.WSAGetLastError() != WSAEWOULDBLOCK || !Wait(true)) {
                return false;
            }
        }
        return true;
    }

    // Reads until the reply is done or refused. A reset, a cancel or the
    // clock running out ends it refused, whatever had arrived.
    bool Receive(THttpReplyReader& reader) {
        char buffer[16 * 1024];
        for (;;) {
            if (!Wait(false)) return false;
            const int n = ws_.recv(socket_, buffer, sizeof buffer, 0);
            if (n > 0) {
                clock_.Progress();
                if (reader.Feed(std::string_view(buffer, static_cast<size_t>(n))) !=
                    THttpReplyReader::State::Reading)
                    return reader.state() == THttpReplyReader::State::Done;
            } else if (n == 0) {
                return reader.Closed() == THttpReplyReader::State::Done;
            } else if (ws_.WSAGetLastError() != WSAEWOULDBLOCK) {
                return false;
            }
        }
    }

private:
    // Until the socket can be written (a connect finished) or read; false
    // when the connect failed, the clock ran out or the download was
    // cancelled. Winsock's select leaves in each set only the sockets that
    // are ready, so the sets' counts tell what happened.
    bool Wait(bool forWrite) {
        for (;;) {
            if (state_ != kRunning) return false;
            const DWORD left = clock_.Left();
            if (left == 0) return false;
            const DWORD slice = std::min(left, kCancelPollMs);
            fd_set ready = SetOfOne(socket_), failed = SetOfOne(socket_);
            timeval timeout{static_cast<long>(slice / 1000), static_cast<long>(slice % 1000 * 1000)};
            const int n = ws_.select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr,
                                     forWrite ? &failed : nullptr, &timeout);
            if (n == SOCKET_ERROR) return false;
            if (n == 0) continue;
            if (forWrite && failed.fd_count != 0) return false;
            if (ready.fd_count != 0) return true;
        }
    }

    const WinsockLibrary& ws_;
    DownloadClock& clock_;
    const volatile LONG& state_;
    SOCKET socket_ = INVALID_SOCKET;
};

// The body at url, following redirects as long as they stay on the host
// first asked: another host is not the update server, whatever it serves.
bool Fetch(const WinsockLibrary& ws, const std::string& url, const TDownloadLimits& limits,
           const volatile LONG& state, std::string& body) {
    THttpUrl first;
    if (!ParseHttpUrl(url, first)) return false;
    DownloadClock clock(limits);
    THttpUrl current = first;
    for (int redirects = 0;; ++redirects) {
        THttpReplyReader reader(limits.maxLength);
        {
            Connection connection(ws, clock, state);
            if (!connection.Open(current) || !connection.Send(HttpGetRequest(current)) ||
                !connection.Receive(reader))
                return false;
        }
        if (!reader.IsRedirect()) {
            body = reader.TakeBody();
            return true;
        }
        THttpUrl next;
        if (redirects == kMaxRedirects || !ResolveLocation(current, reader.Location(), next) ||
            !SameHost(first, next))
            return false;
        current = std::move(next);
    }
}

bool RunDownload(const std::string& url, const std::string& target, const TCipherKey& key,
                 const TDownloadLimits& limits, volatile LONG& state) {
    const WinsockLibrary winsock;
    if (!winsock.Ready()) return false;
    std::string body;
    if (!Fetch(winsock, url, limits, state, body) || !IsUsableReferenceData(body, key)) return false;
    // From here on a cancel waits: the target is replaced in one step.
    if (InterlockedCompareExchange(&state, kCommitting, kRunning) != kRunning) return false;
    return ReplaceFileContents(target, body);
}

}  // namespace

bool DownloadReferenceFile(const std::string& url, const std::string& target,
                           const TCipherKey& key, const TDownloadLimits& limits) {
    volatile LONG state = kRunning;
    try {
        return RunDownload(url, target, key, limits, state);
    } catch (const std::exception&) {
        return false;  // no memory for the body
    }
}

// ---- on a thread of its own

struct TDownloadJob {
    std::string url, target;
    TCipherKey key{};
    TDownloadLimits limits;
    volatile LONG state = kRunning;
    volatile LONG owners = 2;  // the thread and the TReferenceDownload
    bool succeeded = false;    // written before finished is set
    KernelEvent finished = KernelEvent::Create(true);

    void Release() {
        if (InterlockedDecrement(&owners) == 0) delete this;
    }
};

namespace {

DWORD WINAPI DownloadThread(void* parameter) {
    TDownloadJob* job = static_cast<TDownloadJob*>(parameter);
    try {
        job->succeeded = RunDownload(job->url, job->target, job->key, job->limits, job->state);
    } catch (const std::exception&) {
        job->succeeded = false;
    }
    InterlockedExchange(&job->state, kEnded);
    job->finished.Set();
    job->Release();
    return 0;
}

}  // namespace

TReferenceDownload::~TReferenceDownload() { Cancel(); }

bool TReferenceDownload::Start(const std::string& url, const std::string& target,
                               const TCipherKey& key, const TDownloadLimits& limits) {
    Cancel();
    auto* job = new TDownloadJob;
    job->url = url;
    job->target = target;
    job->key = key;
    job->limits = limits;
    DWORD id = 0;
    HANDLE thread = job->finished.valid() ? CreateThread(nullptr, 0, DownloadThread, job, 0, &id) : nullptr;
    if (!thread) {
        delete job;
        return false;
    }
    CloseHandle(thread);
    job_ = job;
    return true;
}

void* TReferenceDownload::Finished() const { return job_ ? job_->finished.get() : nullptr; }

bool TReferenceDownload::Succeeded() const {
    return job_ && WaitForSingleObject(job_->finished.get(), 0) == WAIT_OBJECT_0 && job_->succeeded;
}

bool TReferenceDownload::Cancel() {
    TDownloadJob* job = std::exchange(job_, nullptr);
    if (!job) return false;
    const LONG was = InterlockedCompareExchange(&job->state, kCancelled, kRunning);
    // A new file on its way into place is let through; a cancelled thread
    // leaves its connection within a moment, or is left to end on its own.
    WaitForSingleObject(job->finished.get(), was == kRunning ? kCancelWaitMs : INFINITE);
    const bool replaced =
        was != kRunning && WaitForSingleObject(job->finished.get(), 0) == WAIT_OBJECT_0 && job->succeeded;
    job->Release();
    return replaced;
}

}  // namespace tw
