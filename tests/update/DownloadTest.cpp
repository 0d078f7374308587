// The live update's download against a real HTTP server on 127.0.0.1,
// behaving well and behaving as broken and hostile servers do.
#include "update/Download.h"

#include "LocalHttpServer.h"
#include "update/UpdateValidation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

const tw::TCipherKey kKey{1234, 5678, 9012};
const char kOld[] = "the database we have, kept byte for byte\r\n";
const char kPath[] = "/updates/spyware/reference.dat";

std::string Encipher(const std::string& plain) { return twtest::Enciphered(plain, kKey); }

// Long enough that its first half still holds a section.
std::string GoodDatabase() {
    std::string plain = "[Files]\r\nTestPest.exe=Test pest\r\n";
    for (int i = 0; i < 20; ++i) plain += "Pest" + std::to_string(i) + ".exe=Pest " + std::to_string(i) + "\r\n";
    plain += "[Registry]\r\n{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}=Test pest\r\n";
    return Encipher(plain);
}

std::string Chunk(const std::string& data, const std::string& extension = "") {
    char size[32];
    std::snprintf(size, sizeof size, "%zx", data.size());
    return size + extension + "\r\n" + data + "\r\n";
}

using twtest::Http;
using twtest::Length;
using twtest::LocalHttpServer;
using twtest::Loopback;
using twtest::Reply;
using twtest::Winsock;

using twtest::Entries;
using Ending = Reply::Ending;

// A refused download leaves the old file and nothing beside it.
void ExpectUntouched(const twtest::TempDir& dir, const std::string& target, const std::string& name) {
    const std::string now = twtest::ReadFile(target);
    EXPECT_TRUE(now == kOld) << name << ": the target changed to " << now.size() << " bytes";
    EXPECT_EQ(Entries(dir), 1u) << name << ": a temporary file was left";
}

// Limits that let the cases about time end in a second or two; the
// product's own are minutes.
tw::TDownloadLimits Deadline(unsigned long deadlineMs, unsigned long idleMs) {
    tw::TDownloadLimits limits;
    limits.deadlineMs = deadlineMs;
    limits.idleMs = idleMs;
    return limits;
}

tw::TDownloadLimits Bound(size_t maxLength) {
    tw::TDownloadLimits limits;
    limits.maxLength = maxLength;
    return limits;
}

TEST(Download, ReplacesOnlyWithAProvenWholeUsableDatabase) {
    const std::string good = GoodDatabase();
    const std::string half = good.substr(0, good.size() / 2);
    ASSERT_TRUE(tw::IsUsableReferenceData(half, kKey)) << "the half must pass the content check alone";
    const std::string third = good.substr(0, good.size() / 3), rest = good.substr(good.size() / 3);
    std::string noise(4096, '\0');
    std::mt19937 rng(7);
    for (char& c : noise) c = static_cast<char>(rng());
    const std::string page = "<html><body><h1>404 Not Found</h1></body></html>";
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    const std::string emptySection = Encipher("[Files]\r\n");

    LocalHttpServer server, elsewhere;
    elsewhere.Serve("/good", Http("200 OK", Length(good.size()), good));
    server.Serve("/good", Http("200 OK", Length(good.size()), good));
    server.Serve("/loop", Http("302 Found", "Location: /loop\r\n" + Length(0), ""));
    const std::string ownPort = std::to_string(server.Port());

    struct Case {
        const char* name;
        Reply reply;
        bool replaced;
        tw::TDownloadLimits limits = {};
    };
    const Case cases[] = {
        // Ends that are proven.
        {"Content-Length, all of it", Http("200 OK", Length(good.size()), good), true},
        {"HTTP/1.0 with a Content-Length, all of it",
         "HTTP/1.0 200 OK\r\n" + Length(good.size()) + "\r\n" + good, true},
        {"chunked, with an extension and a trailer",
         Http("200 OK", chunked, Chunk(third, ";part=1") + Chunk(rest) + "0\r\nX-Checked: yes\r\n\r\n"), true},
        {"chunked, with bytes after its end that are not looked at",
         Http("200 OK", chunked, Chunk(good) + "0\r\n\r\n" + "junk"), true},
        {"a redirect on the same host, relative", Http("302 Found", "Location: /good\r\n" + Length(0), ""), true},
        {"a redirect on the same host, absolute",
         Http("301 Moved Permanently", "Location: http://127.0.0.1:" + ownPort + "/good\r\n", ""), true},
        {"exactly the bound", Http("200 OK", Length(good.size()), good), true, Bound(good.size())},

        // The body's end is not proven.
        {"no Content-Length: the body ends when the server closes", Http("200 OK", "", good), false},
        {"no Content-Length, cut short", Http("200 OK", "", half), false},
        {"HTTP/1.0 without a length, half the body", "HTTP/1.0 200 OK\r\n\r\n" + half, false},
        {"announces the whole file, closes half-way", Http("200 OK", Length(good.size()), half), false},
        {"a reset mid-body", Reply(Http("200 OK", Length(good.size()), half), Ending::Reset), false},
        {"a reset mid-body without a length", Reply(Http("200 OK", "", half), Ending::Reset), false},
        {"chunked without its last chunk", Http("200 OK", chunked, Chunk(third) + Chunk(rest)), false},
        {"chunked, the last chunk without the empty line after it",
         Http("200 OK", chunked, Chunk(good) + "0\r\n"), false},
        {"a chunk shorter than it announced",
         Http("200 OK", chunked, "400\r\n" + good + "\r\n0\r\n\r\n"), false},
        {"a chunk longer than it announced",
         Http("200 OK", chunked, "10\r\n" + good + "\r\n0\r\n\r\n"), false},
        {"chunked, reset before the last chunk",
         Reply(Http("200 OK", chunked, Chunk(third) + Chunk(rest)), Ending::Reset), false},
        {"chunked in an HTTP/1.0 reply",
         "HTTP/1.0 200 OK\r\n" + chunked + "\r\n" + Chunk(good) + "0\r\n\r\n", false},
        {"both a length and chunks",
         Http("200 OK", chunked + Length(good.size() + 10), Chunk(good) + "0\r\n\r\n"), false},
        {"a coding that is not chunked",
         Http("200 OK", "Transfer-Encoding: gzip, chunked\r\n", Chunk(good) + "0\r\n\r\n"), false},
        {"two lengths that differ",
         Http("200 OK", Length(good.size()) + Length(half.size()), good), false},

        // Time: the whole download has one deadline, any wait a limit.
        {"one byte a second", Reply(Http("200 OK", Length(good.size()), good), Ending::Close, 1000), false,
         Deadline(2500, 60000)},
        {"silent: not even a status line", Reply("", Ending::Hold), false, Deadline(60000, 1000)},
        {"silent after the head", Reply(Http("200 OK", Length(good.size()), ""), Ending::Hold), false,
         Deadline(1000, 60000)},

        // Another host.
        {"a redirect to another host",
         Http("302 Found", "Location: http://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/good\r\n", ""),
         false},
        {"a redirect to another name for the same machine",
         Http("302 Found", "Location: http://localhost:" + ownPort + "/good\r\n", ""), false},
        {"a redirect to another scheme",
         Http("302 Found", "Location: https://127.0.0.1:" + ownPort + "/good\r\n", ""), false},
        {"a redirect with no Location", Http("302 Found", Length(0), ""), false},
        {"redirects without end", Http("302 Found", "Location: /loop\r\n", ""), false},

        // What was refused before.
        // The fault of the naive download: the error page saved as the database.
        {"404 with an HTML page", Http("404 Not Found", Length(page.size()), page), false},
        {"404 whose body is a database: the status alone refuses it",
         Http("404 Not Found", Length(good.size()), good), false},
        {"200 with bytes that decipher to no section", Http("200 OK", Length(noise.size()), noise), false},
        {"200 with an empty body", Http("200 OK", Length(0), ""), false},
        {"200 with an empty body ended by closing", Http("200 OK", "", ""), false},
        {"a database whose only section holds no entry",
         Http("200 OK", Length(emptySection.size()), emptySection), false},
        {"announced one byte over the bound", Http("200 OK", Length(good.size()), good), false,
         Bound(good.size() - 1)},
        {"chunks one byte over the bound", Http("200 OK", chunked, Chunk(good) + "0\r\n\r\n"), false,
         Bound(good.size() - 1)},
        {"not a status line", "ICY 200 OK\r\n" + Length(good.size()) + "\r\n" + good, false},
    };

    for (size_t i = 0; i < std::size(cases); ++i)
        server.Serve("/" + std::to_string(i) + kPath, cases[i].reply);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        twtest::TempDir dir;
        const std::string target = dir.Path("Reference.dat");
        twtest::WriteFile(target, kOld);
        const bool done =
            tw::DownloadReferenceFile(server.Url("/" + std::to_string(i) + kPath), target, kKey, c.limits);
        EXPECT_EQ(done, c.replaced) << c.name;
        if (c.replaced) {
            EXPECT_TRUE(twtest::ReadFile(target) == good) << c.name << ": not the served bytes";
            EXPECT_EQ(Entries(dir), 1u) << c.name;
        } else {
            ExpectUntouched(dir, target, c.name);
        }
    }
    EXPECT_TRUE(elsewhere.Requests().empty()) << "the other host was asked";
}

// Only the request line and the Host that HTTP/1.1 requires: no name of
// the program's own, no cache directives.
TEST(Download, AsksWithNothingOfItsOwn) {
    const std::string good = GoodDatabase();
    LocalHttpServer server({{kPath, Http("200 OK", Length(good.size()), good)}});
    twtest::TempDir dir;
    EXPECT_TRUE(tw::DownloadReferenceFile(server.Url(kPath), dir.Path("Reference.dat"), kKey));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], std::string("GET ") + kPath + " HTTP/1.1\r\nHost: " + server.Host() + "\r\n\r\n");
}

TEST(Download, NothingListening) {
    Winsock winsock;
    // A port that was ours a moment ago: connecting is refused at once.
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = Loopback(0);
    int size = sizeof addr;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size);
    closesocket(s);

    twtest::TempDir dir;
    const std::string target = dir.Path("Reference.dat");
    twtest::WriteFile(target, kOld);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + kPath;
    EXPECT_FALSE(tw::DownloadReferenceFile(url, target, kKey));
    ExpectUntouched(dir, target, "nothing listening");
}

// The one refusal that comes after the staging file was written.
TEST(Download, ReadOnlyTargetKeepsItsBytes) {
    const std::string good = GoodDatabase();
    LocalHttpServer server({{"/reference.dat", Http("200 OK", Length(good.size()), good)}});
    twtest::TempDir dir;
    const std::string target = dir.Path("Reference.dat");
    twtest::WriteFile(target, kOld);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(tw::DownloadReferenceFile(server.Url("/reference.dat"), target, kKey));
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ExpectUntouched(dir, target, "read-only target");
}

// Cancelling a download that a server drags out: the thread leaves the
// connection, the target stays as it was.
TEST(Download, CancelLeavesTheOldFile) {
    const std::string good = GoodDatabase();
    LocalHttpServer server({{kPath, Reply(Http("200 OK", Length(good.size()), good), Ending::Close, 1000)}});
    twtest::TempDir dir;
    const std::string target = dir.Path("Reference.dat");
    twtest::WriteFile(target, kOld);
    tw::TReferenceDownload download;
    ASSERT_TRUE(download.Start(server.Url(kPath), target, kKey));
    ASSERT_TRUE(twtest::WaitUntil([&] { return server.BytesSent() >= 2; }));
    EXPECT_FALSE(download.Cancel());
    EXPECT_TRUE(twtest::WaitUntil([&] { return server.Abandoned() == 1; })) << "the connection is still open";
    ExpectUntouched(dir, target, "cancelled");
}

}  // namespace
