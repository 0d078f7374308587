// Win32 body of Download.h, over WinINet.
//
// The body is held in memory until it has passed every check, and only
// then written: ReplaceFileContents puts it in a temporary file beside the
// target and moves that over the target in one step, removing it if either
// fails. A refused download therefore never touches the target's folder.
// The body must be whole in memory anyway, for deciphering and parsing,
// and the length bound keeps that in reason.
#include "update/Download.h"

#include "base/FileIo.h"
#include "update/UpdateValidation.h"
#include "win/Handle.h"

#include <windows.h>
#include <wininet.h>

#include <optional>

namespace tw {

namespace {

struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle Empty() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { InternetCloseHandle(h); }
};
using UniqueInternet = UniqueOwner<InternetHandleTraits>;

// Long enough for a slow line, short enough that a dead server does not
// hold the window for minutes: the download runs on the UI thread.
constexpr DWORD kTimeoutMs = 15000;

// Reads Content-Length. Absent leaves length empty and is accepted (the
// server then ends the body by closing); a value that is no plain number,
// or more than maxLength, refuses the download before a byte is read.
bool AnnouncedLength(HINTERNET request, size_t maxLength, std::optional<size_t>& length) {
    char text[32];
    DWORD size = sizeof text;
    if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr))
        return GetLastError() == ERROR_HTTP_HEADER_NOT_FOUND;
    if (size == 0) return false;
    size_t value = 0;
    for (DWORD i = 0; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        if (value > maxLength / 10) return false;
        value = value * 10 + static_cast<size_t>(text[i] - '0');
        if (value > maxLength) return false;
    }
    length = value;
    return true;
}

}  // namespace

bool DownloadReferenceFile(const std::string& url, const std::string& target,
                           const TCipherKey& key, size_t maxLength) {
    UniqueInternet session(
        InternetOpenA("Tarnwick", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return false;
    DWORD timeout = kTimeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionA(session.get(), option, &timeout, sizeof timeout);

    // Always the server's file of this moment: a copy kept by the system's
    // cache or a proxy would be the database we already have, or older.
    UniqueInternet request(InternetOpenUrlA(
        session.get(), url.c_str(), nullptr, 0,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
            INTERNET_FLAG_PRAGMA_NOCACHE,
        0));
    if (!request) return false;

    // An error page is a body like any other; only the status tells it
    // from the database.
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                        &size, nullptr) ||
        status != HTTP_STATUS_OK)
        return false;
    std::optional<size_t> announced;
    if (!AnnouncedLength(request.get(), maxLength, announced)) return false;

    std::string body;
    if (announced) body.reserve(*announced);
    char buffer[16 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request.get(), buffer, sizeof buffer, &got)) return false;
        if (got == 0) break;
        if (got > maxLength - body.size()) return false;
        body.append(buffer, got);
    }
    // A connection that broke off half-way ends the body as quietly as a
    // finished one, and the first half of a database may well parse.
    if (announced && body.size() != *announced) return false;
    if (!IsUsableReferenceData(body, key)) return false;
    return ReplaceFileContents(target, body);
}

}  // namespace tw
