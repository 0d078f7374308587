// Win32 body of Download.h: HTTP/1.1 GETs of our own over Winsock.
//
// Why not the system's URL download or WinINet: neither tells a
// connection that broke off from one the server ended, and neither shows
// the chunk framing, so neither can prove that a body is whole
// (HttpReply.h); both send headers of their own (a User-Agent, cache
// directives); and either, imported by the program, keeps it from
// starting where it is missing. Winsock is on every Windows the program is
// for, and is loaded here only while an update runs.
//
// Both bodies are held in memory until the pair has passed its check, and
// only then written (InstallReferencePair). A refused download never
// touches the program's folder.
//
// The end of a body. The request asks the server to close the connection
// after its reply, and a 200 is taken only once the server did, with no
// byte after the announced end: a Content-Length shorter than the body
// would otherwise pass a cut database. A server that keeps the connection
// open after a whole body despite the request (or resets it then) has sent
// all it announced and nothing more; after kCloseGraceMs of its silence,
// or when a clock runs out first, the body is taken as whole.
//
// Who runs when. The dialog starts a TReferenceDownload, whose thread runs
// the download and sets an event at its end; the dialog waits for that
// event while it goes on handling its messages. Cancelling and putting the
// new pair in place exclude each other through one atomic state word: the thread installs the pair only after it
// moved the state from Running to Committing, and Cancel gives up the
// download only if it moves the state from Running to Cancelled. Cancel
// then returns at once: the thread looks at the state at least every
// kCancelPollMs while it waits on the network, and leaves on its own
// without touching the program's folder. The job is shared by the thread
// and its starter and freed by whichever lets go last (TSharedJob). A name lookup,
// which nothing can cut short, runs on a thread of its own (HostLookup)
// that the download waits for as it waits for bytes, and leaves behind
// when a clock runs out or a cancel comes.
#include <winsock2.h>

#include "update/Download.h"

#include "update/DatabaseInstall.h"
#include "update/HttpReply.h"
#include "sys/Handle.h"
#include "sys/OptionalEntry.h"
#include "win/Thread.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace tw {

namespace {

constexpr DWORD kCancelPollMs = 50;
// How long a server may keep the connection open, silent, after a whole
// body before the body is taken without its close.
constexpr DWORD kCloseGraceMs = 2000;

// A fetch that brought a whole body; the outcome of the update is decided
// by the check of the pair.
constexpr TUpdateOutcome kFetched = TUpdateOutcome::Installed;

enum : LONG { kRunning, kCancelled, kCommitting, kEnded };

template <typename F>
bool Bind(HMODULE module, const char* name, F& function) {
    function = SystemEntry<F>(module, name);
    return function != nullptr;
}

// Winsock for the length of one download. Where the Winsock 2 library is
// missing (the 95 family without its update), the first one has the same
// functions; nothing newer than it is used.
class WinsockLibrary {
public:
    WinsockLibrary() {
        for (const char* name : {"ws2_32.dll", "wsock32.dll"}) {
            module_.reset(LoadLibraryA(name));
            if (module_ && BindAll()) break;
            module_.reset();
        }
        WSADATA data;
        started_ = module_ && WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    ~WinsockLibrary() {
        if (started_) WSACleanup();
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
        return Bind(module_.get(), "WSAStartup", WSAStartup) && Bind(module_.get(), "WSACleanup", WSACleanup) &&
               Bind(module_.get(), "WSAGetLastError", WSAGetLastError) && Bind(module_.get(), "socket", socket) &&
               Bind(module_.get(), "closesocket", closesocket) &&
               Bind(module_.get(), "ioctlsocket", ioctlsocket) && Bind(module_.get(), "connect", connect) &&
               Bind(module_.get(), "select", select) && Bind(module_.get(), "send", send) &&
               Bind(module_.get(), "recv", recv) && Bind(module_.get(), "inet_addr", inet_addr) &&
               Bind(module_.get(), "gethostbyname", gethostbyname) && Bind(module_.get(), "htons", htons);
    }
    UniqueLibrary module_;
    bool started_ = false;
};

// The download's clocks: one deadline for the whole of it; the wait for
// the next bytes, started again only by bytes that arrive (a lookup or a
// connect is a wait like any other, so a server reached slowly gets no
// more silence for it); and, after its grace, the floor on the average
// rate, which no trickle can keep up by the bytes it drips.
class DownloadClock {
public:
    explicit DownloadClock(const TDownloadLimits& limits)
        : limits_(limits), start_(GetTickCount()), progress_(start_) {}
    void Received(size_t length) {
        progress_ = GetTickCount();
        received_ += length;
    }
    // Milliseconds until the deadline or the idle limit runs out; 0 once
    // one of the three has.
    DWORD Left() {
        const DWORD now = GetTickCount();
        const DWORD total = now - start_, idle = now - progress_;
        if (total >= limits_.deadlineMs || idle >= limits_.idleMs) return 0;
        if (limits_.minBytesPerSecond != 0 && total >= limits_.rateGraceMs &&
            received_ * 1000 < static_cast<unsigned long long>(limits_.minBytesPerSecond) * total) {
            tooSlow_ = true;
            return 0;
        }
        return std::min<DWORD>(limits_.deadlineMs - total, limits_.idleMs - idle);
    }
    // Whether it was the rate that ran out.
    bool TooSlow() const { return tooSlow_; }

private:
    const TDownloadLimits& limits_;
    DWORD start_, progress_;
    unsigned long long received_ = 0;
    bool tooSlow_ = false;
};

// One name lookup on a thread of its own. gethostbyname cannot be cut
// short, and a resolver that does not answer holds it for limits of its
// own, many seconds for each server it asks. The lookup holds Winsock of
// its own, so that one given up may outlast the download that started it.
struct HostLookup : TSharedJob {
    explicit HostLookup(std::string name) : name(std::move(name)) {}
    const WinsockLibrary ws;
    const std::string name;
    unsigned long address = INADDR_NONE;  // written before done is set
    KernelEvent done = KernelEvent::Create(true);

private:
    void Run() override {
        const hostent* host = ws.gethostbyname(name.c_str());
        if (host && host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list[0])
            std::memcpy(&address, host->h_addr_list[0], 4);
        done.Set();
    }
};

fd_set SetOfOne(SOCKET socket) {
    fd_set set;
    set.fd_count = 1;
    set.fd_array[0] = socket;
    return set;
}

enum class Waited { Ready, TimedOut, Failed };

// One connection to one server or proxy, non-blocking, so that every wait
// on it keeps an eye on the clock and on a cancel.
class Connection {
public:
    Connection(const WinsockLibrary& ws, DownloadClock& clock, const std::atomic<LONG>& state)
        : ws_(ws), clock_(clock), state_(state) {}
    ~Connection() {
        if (socket_ != INVALID_SOCKET) ws_.closesocket(socket_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open(const THttpUrl& server) {
        unsigned long address = ws_.inet_addr(server.host.c_str());
        if (address == INADDR_NONE && !LookUp(server.host, address)) return false;
        if (state_ != kRunning || clock_.Left() == 0) return false;
        socket_ = ws_.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (socket_ == INVALID_SOCKET) return false;
        u_long nonBlocking = 1;
        if (ws_.ioctlsocket(socket_, FIONBIO, &nonBlocking) != 0) return false;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = ws_.htons(static_cast<u_short>(server.port));
        to.sin_addr.s_addr = address;
        if (ws_.connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
            (ws_.WSAGetLastError() != WSAEWOULDBLOCK || Wait(true) != Waited::Ready))
            return false;
        return true;
    }

    bool Send(const std::string& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            const int n = ws_.send(socket_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n != SOCKET_ERROR || ws_.WSAGetLastError() != WSAEWOULDBLOCK ||
                       Wait(true) != Waited::Ready) {
                return false;
            }
        }
        return true;
    }

    // Reads until the reply is refused, or is done and the server ended
    // the connection after it (a redirect: at the end of its head). A
    // reset, a cancel or the clock running out before the reply's end
    // leaves it unfinished, whatever had arrived.
    bool Receive(THttpReplyReader& reader) {
        char buffer[16 * 1024];
        for (;;) {
            const bool whole = reader.state() == THttpReplyReader::State::Done;
            if (whole && reader.IsRedirect()) return true;
            const Waited waited = Wait(false, whole ? kCloseGraceMs : INFINITE);
            if (waited != Waited::Ready) return whole && waited == Waited::TimedOut;
            const int n = ws_.recv(socket_, buffer, sizeof buffer, 0);
            if (n > 0) {
                clock_.Received(static_cast<size_t>(n));
                if (reader.Feed(std::string_view(buffer, static_cast<size_t>(n))) ==
                    THttpReplyReader::State::Refused)
                    return false;
            } else if (n == 0) {
                return reader.Closed() == THttpReplyReader::State::Done;
            } else if (ws_.WSAGetLastError() != WSAEWOULDBLOCK) {
                return whole;  // a reset after all that was announced, and nothing more
            }
        }
    }

private:
    // The address of a name, waited for as bytes are: on the clock and a
    // cancel, with the lookup left to end on its own when either comes
    // first.
    bool LookUp(const std::string& name, unsigned long& address) {
        HostLookup* lookup = new HostLookup(name);
        if (!lookup->ws.Ready() || !lookup->done.valid()) {
            delete lookup;
            return false;
        }
        if (!TSharedJob::Start(lookup)) return false;
        bool found = false;
        while (state_ == kRunning) {
            const DWORD left = clock_.Left();
            if (left == 0) break;
            if (WaitForSingleObject(lookup->done.get(), std::min(left, kCancelPollMs)) == WAIT_OBJECT_0) {
                address = lookup->address;
                found = address != INADDR_NONE;
                break;
            }
        }
        lookup->Release();
        return found;
    }

    // Until the socket can be written (a connect finished) or read, at
    // most maxMs. TimedOut when that or the clock ran out; Failed when the
    // connect failed or the download was cancelled. Winsock's select
    // leaves in each set only the sockets that are ready, so the sets'
    // counts tell what happened.
    Waited Wait(bool forWrite, DWORD maxMs = INFINITE) {
        const DWORD start = GetTickCount();
        for (;;) {
            if (state_ != kRunning) return Waited::Failed;
            DWORD left = clock_.Left();
            if (maxMs != INFINITE) {
                const DWORD waited = GetTickCount() - start;
                left = waited >= maxMs ? 0 : std::min(left, maxMs - waited);
            }
            if (left == 0) return Waited::TimedOut;
            const DWORD slice = std::min(left, kCancelPollMs);
            fd_set ready = SetOfOne(socket_), failed = SetOfOne(socket_);
            timeval timeout{static_cast<long>(slice / 1000), static_cast<long>(slice % 1000 * 1000)};
            const int n = ws_.select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr,
                                     forWrite ? &failed : nullptr, &timeout);
            if (n == SOCKET_ERROR) return Waited::Failed;
            if (n == 0) continue;
            if (forWrite && failed.fd_count != 0) return Waited::Failed;
            if (ready.fd_count != 0) return Waited::Ready;
        }
    }

    const WinsockLibrary& ws_;
    DownloadClock& clock_;
    const std::atomic<LONG>& state_;
    SOCKET socket_ = INVALID_SOCKET;
};

// What one update shares between its fetches: Winsock, the one clock,
// the cancel state and the proxy setting.
struct Session {
    const WinsockLibrary& ws;
    DownloadClock& clock;
    const std::atomic<LONG>& state;
    const TProxySettings& proxy;
};

// Why a reply that came to no good end failed, by how far it got.
TUpdateOutcome FailedReply(const THttpReplyReader& reader, bool viaProxy) {
    if (reader.Status() == 407 && viaProxy) return TUpdateOutcome::ProxyCredentials;
    if (reader.Status() == 200 || reader.IsRedirect()) return TUpdateOutcome::CutOff;
    return TUpdateOutcome::Unreachable;  // no status line, or a status that is no answer
}

// The body at url, following redirects to any host, each hop through the
// proxy unless its host is on the bypass list.
TUpdateOutcome Fetch(const Session& session, const std::string& url, size_t maxLength, std::string& body) {
    THttpUrl current;
    if (!ParseHttpUrl(url, current)) return TUpdateOutcome::Unreachable;
    for (int redirects = 0;; ++redirects) {
        THttpUrl proxy;
        const bool viaProxy = ProxyFor(session.proxy, current.host, proxy);
        THttpReplyReader reader(maxLength);
        bool whole = false;
        {
            Connection connection(session.ws, session.clock, session.state);
            whole = connection.Open(viaProxy ? proxy : current) &&
                    connection.Send(HttpGetRequest(current, viaProxy)) && connection.Receive(reader);
        }
        if (session.state != kRunning) return TUpdateOutcome::Cancelled;
        if (!whole) return session.clock.TooSlow() ? TUpdateOutcome::TooSlow : FailedReply(reader, viaProxy);
        if (!reader.IsRedirect()) {
            body = reader.TakeBody();
            return kFetched;
        }
        THttpUrl next;
        if (redirects == kMaxRedirects || !ResolveLocation(current, reader.Location(), next))
            return TUpdateOutcome::Unreachable;
        current = std::move(next);
    }
}

TUpdateResult RunDownload(const TUpdateRequest& request, std::atomic<LONG>& state) {
    const WinsockLibrary winsock;
    if (!winsock.Ready()) return TUpdateOutcome::Unreachable;
    DownloadClock clock(request.limits);
    const Session session{winsock, clock, state, request.proxy};
    std::string signature, database;
    TUpdateOutcome outcome = Fetch(session, request.url + ".sig", request.limits.maxSignatureLength, signature);
    if (outcome == kFetched) outcome = Fetch(session, request.url, request.limits.maxLength, database);
    if (outcome != kFetched) return outcome;
    const TUpdateResult checked = CheckReferencePair(database, signature, request.key);
    if (checked != TUpdateOutcome::Installed) return checked;
    // From here on a cancel waits: the pair is put in place as one.
    LONG running = kRunning;
    if (!state.compare_exchange_strong(running, kCommitting)) return TUpdateOutcome::Cancelled;
    return InstallCheckedPair(request.programDir, database, signature, checked.offered, request.key,
                              TInstallWay::NewerOnly);
}

// A body that could not be held in memory is one we did not get whole.
constexpr TUpdateOutcome kNoMemory = TUpdateOutcome::CutOff;

}  // namespace

TUpdateResult DownloadReferenceFile(const TUpdateRequest& request) {
    std::atomic<LONG> state{kRunning};
    try {
        return RunDownload(request, state);
    } catch (const std::exception&) {
        return kNoMemory;
    }
}

// ---- on a thread of its own

// Shared by the thread and the TReferenceDownload.
struct TDownloadJob : TSharedJob {
    TUpdateRequest request;
    std::atomic<LONG> state{kRunning};
    TUpdateResult outcome = TUpdateOutcome::Cancelled;  // written before finished is set
    KernelEvent finished = KernelEvent::Create(true);

private:
    void Run() override {
        try {
            outcome = RunDownload(request, state);
        } catch (const std::exception&) {
            outcome = kNoMemory;
        }
        state.store(kEnded);
        finished.Set();
    }
};

TReferenceDownload::~TReferenceDownload() { Cancel(); }

bool TReferenceDownload::Start(const TUpdateRequest& request) {
    Cancel();
    auto* job = new TDownloadJob;
    job->request = request;
    if (!job->finished.valid()) {
        delete job;
        return false;
    }
    if (!TSharedJob::Start(job)) return false;
    job_ = job;
    return true;
}

void* TReferenceDownload::Finished() const { return job_ ? job_->finished.get() : nullptr; }

TUpdateResult TReferenceDownload::Outcome() const {
    if (job_ && WaitForSingleObject(job_->finished.get(), 0) == WAIT_OBJECT_0) return job_->outcome;
    return outcome_;
}

bool TReferenceDownload::Cancel() {
    TDownloadJob* job = std::exchange(job_, nullptr);
    if (!job) return false;
    LONG was = kRunning;  // what the state was: kRunning when the cancel came first
    job->state.compare_exchange_strong(was, kCancelled);
    // A cancelled thread is not waited for: the dialog goes at once, and
    // the thread leaves its connection on its own. A new pair on its way
    // into place is let through, which takes no longer than writing it.
    if (was != kRunning) WaitForSingleObject(job->finished.get(), INFINITE);
    outcome_ = was == kRunning ? TUpdateResult(TUpdateOutcome::Cancelled) : job->outcome;
    job->Release();
    return outcome_ == TUpdateOutcome::Installed;
}

std::string UpdateSourceUrl(const std::string& host) {
    return "http://" + host + "/updates/spyware/reference.dat";
}

}  // namespace tw
