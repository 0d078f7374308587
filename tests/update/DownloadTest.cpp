// The live update's download against a real HTTP server on 127.0.0.1,
// behaving well and behaving as broken and hostile servers do.
#include "update/Download.h"

#include "LocalHttpServer.h"
#include "history/History.h"
#include "update/UpdateValidation.h"
#include "SigningSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>


namespace {

using tw::TUpdateOutcome;

const tw::TCipherKey kKey{1234, 5678, 9012};
const char kOld[] = "the database we have, kept byte for byte\r\n";
const char kOldSignature[] = "the signature we have\r\n";
const char kPath[] = "/updates/spyware/reference.dat";
const char kSigPath[] = "/updates/spyware/reference.dat.sig";
std::string Encipher(const std::string& plain) { return twtest::Enciphered(plain, kKey); }

// Versioned, as a release is; long enough that its first half still holds a section.
std::string GoodDatabase(uint64_t number = 100, const std::string& marker = "") {
    std::string plain = (number ? "[Version]\r\nNumber=" + std::to_string(number) + "\r\nReleased=2026-12-01\r\n" : "") +
                        "[Files]\r\nTestPest" + marker + ".exe=Test pest\r\n";
    for (int i = 0; i < 20; ++i) plain += "Pest" + std::to_string(i) + ".exe=Pest " + std::to_string(i) + "\r\n";
    plain += "[Registry]\r\n{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}=Test pest\r\n";
    return Encipher(plain);
}

// The genuine signature of GoodDatabase(), made once.
const std::string& GoodSignature() {
    static const std::string signature = twtest::SignatureOf(GoodDatabase());
    return signature;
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

std::string Whole(const std::string& body) { return Http("200 OK", Length(body.size()), body); }

// A program folder holding the pair the update would replace.
struct ProgramDir {
    twtest::TempDir dir;
    ProgramDir() {
        twtest::WriteFile(Database(), kOld);
        twtest::WriteFile(Signature(), kOldSignature);
    }
    std::string Database() const { return dir.Path("Reference.dat"); }
    std::string Signature() const { return dir.Path("Reference.dat.sig"); }

    tw::TUpdateRequest Request(const std::string& url, const tw::TDownloadLimits& limits = {},
                               const tw::TProxySettings& proxy = {}) const {
        tw::TUpdateRequest request;
        request.url = url;
        request.programDir = dir.Dir();
        request.key = kKey;
        request.limits = limits;
        request.proxy = proxy;
        return request;
    }

    // A refused download leaves the old pair and nothing beside it.
    void ExpectUntouched(const std::string& name) const {
        const std::string database = twtest::ReadFile(Database()), signature = twtest::ReadFile(Signature());
        EXPECT_TRUE(database == kOld) << name << ": the database changed to " << database.size() << " bytes";
        EXPECT_TRUE(signature == kOldSignature) << name << ": the signature changed to " << signature.size()
                                                << " bytes";
        EXPECT_EQ(Entries(dir), 2u) << name << ": a temporary file was left";
    }
    void ExpectInstalled(const std::string& name, const std::string& database,
                         const std::string& signature = GoodSignature()) const {
        EXPECT_TRUE(twtest::ReadFile(Database()) == database) << name << ": not the served database";
        EXPECT_EQ(twtest::ReadFile(Signature()), signature) << name << ": not the served signature";
        // The replaced pair is kept as the way back, the install in the
        // history, and nothing else is left.
        EXPECT_TRUE(twtest::ReadFile(Database() + ".previous") == kOld) << name << ": the old database was not kept";
        EXPECT_EQ(twtest::ReadFile(Signature() + ".previous"), kOldSignature) << name;
        EXPECT_TRUE(tw::IsFile(dir.Path(tw::kHistoryFileName))) << name;
        EXPECT_EQ(Entries(dir), 5u) << name << ": a temporary file was left";
    }
    void Expect(const std::string& name, TUpdateOutcome outcome, TUpdateOutcome expected,
                const std::string& database) const {
        EXPECT_EQ(outcome, expected) << name;
        if (expected == TUpdateOutcome::Installed)
            ExpectInstalled(name, database);
        else
            ExpectUntouched(name);
    }
};

// Limits that let the cases about time end in a second or two; the
// product's own are minutes.
tw::TDownloadLimits Deadline(unsigned long deadlineMs, unsigned long idleMs) {
    tw::TDownloadLimits limits;
    limits.deadlineMs = deadlineMs;
    limits.idleMs = idleMs;
    return limits;
}

tw::TDownloadLimits Limits(unsigned long deadlineMs, unsigned long idleMs, unsigned long minBytesPerSecond,
                           unsigned long rateGraceMs) {
    tw::TDownloadLimits limits = Deadline(deadlineMs, idleMs);
    limits.minBytesPerSecond = minBytesPerSecond;
    limits.rateGraceMs = rateGraceMs;
    return limits;
}

tw::TDownloadLimits Bound(size_t maxLength) {
    tw::TDownloadLimits limits;
    limits.maxLength = maxLength;
    return limits;
}

tw::TDownloadLimits SignatureBound(size_t maxLength) {
    tw::TDownloadLimits limits;
    limits.maxSignatureLength = maxLength;
    return limits;
}

// Each case of a table has its pair under a path of its own on one server.
std::string CasePath(size_t i, const char* path) { return "/" + std::to_string(i) + path; }

template <typename Cases>
void ServeEach(LocalHttpServer& server, const Cases& cases) {
    for (size_t i = 0; i < std::size(cases); ++i) {
        server.Serve(CasePath(i, kPath), cases[i].database);
        server.Serve(CasePath(i, kSigPath), cases[i].signature);
    }
}

TEST(Download, InstallsOnlyAProvenWholeUsablePair) {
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
    elsewhere.Serve("/good", Whole(good));
    server.Serve("/good", Whole(good));
    server.Serve("/loop", Http("302 Found", "Location: /loop\r\n" + Length(0), ""));
    const std::string ownPort = std::to_string(server.Port());

    using O = TUpdateOutcome;
    struct Case {
        const char* name;
        Reply database;
        O outcome;
        tw::TDownloadLimits limits = {};
        Reply signature = Whole(GoodSignature());
    };
    const std::string sig = GoodSignature();
    const std::string sha1Only =
        twtest::SignatureFile(twtest::SignatureLine(good, twtest::kDevelopmentKey, tw::TSignatureAlgorithm::RsaSha1));
    // The SHA-256 line renamed to an algorithm this program does not know.
    const std::string newerOnly = twtest::SignatureFile("rsa-sha512" + sig.substr(sig.find("rsa-sha256") + 10));
    const Case cases[] = {
        // Ends that are proven.
        {"Content-Length, all of it", Whole(good), O::Installed},
        {"HTTP/1.0 with a Content-Length, all of it",
         "HTTP/1.0 200 OK\r\n" + Length(good.size()) + "\r\n" + good, O::Installed},
        {"chunked, with an extension and a trailer",
         Http("200 OK", chunked, Chunk(third, ";part=1") + Chunk(rest) + "0\r\nX-Checked: yes\r\n\r\n"),
         O::Installed},
        {"a redirect on the same host, relative", Http("302 Found", "Location: /good\r\n" + Length(0), ""),
         O::Installed},
        {"a redirect on the same host, absolute",
         Http("301 Moved Permanently", "Location: http://127.0.0.1:" + ownPort + "/good\r\n", ""), O::Installed},
        // A mirror: what it serves is checked like anything else.
        {"a redirect to another host",
         Http("302 Found", "Location: http://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/good\r\n", ""),
         O::Installed},
        {"a redirect to another name for the same machine",
         Http("302 Found", "Location: http://localhost:" + ownPort + "/good\r\n", ""), O::Installed},
        {"exactly the bound", Whole(good), O::Installed, Bound(good.size())},
        {"a signature of exactly its bound", Whole(good), O::Installed, SignatureBound(sig.size())},
        // The server ignores "Connection: close" but sends nothing more:
        // the length was met, so after a short grace the body is whole.
        {"the connection kept open after the whole body", Reply(Whole(good), Ending::Hold), O::Installed},

        // The body's end is not proven.
        {"no Content-Length: the body ends when the server closes", Http("200 OK", "", good), O::CutOff},
        {"no Content-Length, cut short", Http("200 OK", "", half), O::CutOff},
        {"HTTP/1.0 without a length, half the body", "HTTP/1.0 200 OK\r\n\r\n" + half, O::CutOff},
        {"announces the whole file, closes half-way", Http("200 OK", Length(good.size()), half), O::CutOff},
        // Whatever the announced part holds, the server sent something else.
        {"announces less than it sends", Http("200 OK", Length(half.size()), good), O::CutOff},
        {"announces one byte less than it sends", Http("200 OK", Length(good.size() - 1), good), O::CutOff},
        {"a reset mid-body", Reply(Http("200 OK", Length(good.size()), half), Ending::Reset), O::CutOff},
        {"a reset mid-body without a length", Reply(Http("200 OK", "", half), Ending::Reset), O::CutOff},
        {"chunked without its last chunk", Http("200 OK", chunked, Chunk(third) + Chunk(rest)), O::CutOff},
        {"chunked, the last chunk without the empty line after it",
         Http("200 OK", chunked, Chunk(good) + "0\r\n"), O::CutOff},
        // Bytes after the last chunk were once let through unread.
        {"chunked, with bytes after its end", Http("200 OK", chunked, Chunk(good) + "0\r\n\r\n" + "junk"),
         O::CutOff},
        {"a chunk shorter than it announced", Http("200 OK", chunked, "400\r\n" + good + "\r\n0\r\n\r\n"),
         O::CutOff},
        {"a chunk longer than it announced", Http("200 OK", chunked, "10\r\n" + good + "\r\n0\r\n\r\n"),
         O::CutOff},
        {"chunked, reset before the last chunk",
         Reply(Http("200 OK", chunked, Chunk(third) + Chunk(rest)), Ending::Reset), O::CutOff},
        {"chunked in an HTTP/1.0 reply", "HTTP/1.0 200 OK\r\n" + chunked + "\r\n" + Chunk(good) + "0\r\n\r\n",
         O::CutOff},
        {"both a length and chunks",
         Http("200 OK", chunked + Length(good.size() + 10), Chunk(good) + "0\r\n\r\n"), O::CutOff},
        {"a coding that is not chunked",
         Http("200 OK", "Transfer-Encoding: gzip, chunked\r\n", Chunk(good) + "0\r\n\r\n"), O::CutOff},
        {"two lengths that differ", Http("200 OK", Length(good.size()) + Length(half.size()), good), O::CutOff},
        {"a redirect with no Location", Http("302 Found", Length(0), ""), O::CutOff},

        // Time: the whole update has one deadline, any wait a limit.
        // Not even its status line before the deadline: no answer at all.
        {"one byte a second", Reply(Whole(good), Ending::Close, 1000), O::Unreachable, Deadline(2500, 60000)},
        {"silent: not even a status line", Reply("", Ending::Hold), O::Unreachable, Deadline(60000, 1000)},
        {"silent after the head", Reply(Http("200 OK", Length(good.size()), ""), Ending::Hold), O::CutOff,
         Deadline(1000, 60000)},

        // Redirects that lead nowhere.
        {"a redirect to another scheme",
         Http("302 Found", "Location: https://127.0.0.1:" + ownPort + "/good\r\n", ""), O::Unreachable},
        {"redirects without end", Http("302 Found", "Location: /loop\r\n", ""), O::Unreachable},

        // The signature travels as the database does.
        {"no signature: 404", Whole(good), O::Unreachable, {}, Http("404 Not Found", Length(0), "")},
        {"a signature that runs past its length", Whole(good), O::CutOff, {},
         Http("200 OK", Length(sig.size() - 1), sig)},
        // A byte at a time: the one too many comes in a read of its own,
        // after the announced end was reached.
        {"a signature that runs past its length a moment later", Whole(good), O::CutOff, {},
         Reply("HTTP/1.1 200 OK\r\n" + Length(2) + "\r\n" + sig.substr(0, 3), Ending::Close, 20)},
        {"a signature cut short", Whole(good), O::CutOff, {}, Http("200 OK", Length(sig.size() + 30), sig)},
        {"a signature over its bound", Whole(good), O::CutOff, SignatureBound(sig.size() - 1)},

        // What the signature says: only a line that verifies with a key the
        // program knows, of the strongest algorithm the system has, lets the
        // database in.
        {"a garbage signature", Whole(good), O::NotSigned, {}, Whole(noise)},
        {"an HTML page as the signature", Whole(good), O::NotSigned, {}, Whole(page)},
        {"signed by a key the program does not know", Whole(good), O::NotSigned, {},
         Whole(twtest::SignatureOf(good, twtest::kUnknownKey))},
        {"a valid signature of another database", Whole(good), O::NotSigned, {},
         Whole(twtest::SignatureOf(half))},
        {"only a SHA-1 line where the system checks SHA-256", Whole(good), O::NotSigned, {}, Whole(sha1Only)},
        {"only an algorithm the program does not know", Whole(good), O::NotSigned, {}, Whole(newerOnly)},
        {"a signature file cut at a line's end, properly framed", Whole(good), O::NotSigned, {},
         Whole(sig.substr(0, sig.find("\r\n") + 2))},
        {"a signature file cut in its line, properly framed", Whole(good), O::NotSigned, {},
         Whole(sig.substr(0, sig.size() / 2))},

        // What was refused before.
        // The fault of the naive download: the error page saved as the database.
        {"404 with an HTML page", Http("404 Not Found", Length(page.size()), page), O::Unreachable},
        {"404 whose body is a database: the status alone refuses it",
         Http("404 Not Found", Length(good.size()), good), O::Unreachable},
        // Signed, and still refused: they load nothing.
        {"200 with bytes that decipher to no section", Whole(noise), O::NotUsable, {},
         Whole(twtest::SignatureOf(noise))},
        {"200 with an empty body", Whole(""), O::NotUsable, {}, Whole(twtest::SignatureOf(""))},
        {"200 with an empty body ended by closing", Http("200 OK", "", ""), O::CutOff},
        {"a database whose only section holds no entry", Whole(emptySection), O::NotUsable, {},
         Whole(twtest::SignatureOf(emptySection))},
        {"announced one byte over the bound", Whole(good), O::CutOff, Bound(good.size() - 1)},
        {"chunks one byte over the bound", Http("200 OK", chunked, Chunk(good) + "0\r\n\r\n"), O::CutOff,
         Bound(good.size() - 1)},
        {"not a status line", "ICY 200 OK\r\n" + Length(good.size()) + "\r\n" + good, O::Unreachable},
    };

    ServeEach(server, cases);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const ProgramDir program;
        const TUpdateOutcome outcome =
            tw::DownloadReferenceFile(program.Request(server.Url(CasePath(i, kPath)), c.limits)).outcome;
        program.Expect(c.name, outcome, c.outcome, good);
    }
    const std::vector<std::string> mirrored = elsewhere.Requests();
    ASSERT_EQ(mirrored.size(), 1u) << "the mirror was not asked, or asked more than once";
    EXPECT_EQ(mirrored[0].substr(0, 14), "GET /good HTTP");
}

// Both files moved to a mirror under another host name: the pair comes
// from the mirror, each file after its own redirect.
// Whoever answers for the server (or a stale mirror) can serve a genuine
// database from last year: it never takes the place of a newer one.
TEST(Download, NeverTurnsTheDatabaseBack) {
    const std::string inUse = GoodDatabase(100), inUseSignature = twtest::SignatureOf(inUse);
    const std::string badVersion = Encipher("[Version]\r\nNumber=101\r\n[Files]\r\nBad.exe=Bad\r\n");
    struct Case {
        const char* name;
        std::string database;
        TUpdateOutcome outcome;
        std::string signature;  // made below
    } cases[] = {
        {"older", GoodDatabase(99), TUpdateOutcome::NotNewer, ""},
        {"the very one in use", inUse, TUpdateOutcome::AlreadyInUse, ""},
        {"unversioned", GoodDatabase(0), TUpdateOutcome::NotNewer, ""},
        {"a version that cannot be read", badVersion, TUpdateOutcome::BadVersion, ""},
        {"newer", GoodDatabase(101), TUpdateOutcome::Installed, ""},
    };
    LocalHttpServer server;
    for (size_t i = 0; i < std::size(cases); ++i) {
        cases[i].signature = twtest::SignatureOf(cases[i].database);
        server.Serve(CasePath(i, kPath), Whole(cases[i].database));
        server.Serve(CasePath(i, kSigPath), Whole(cases[i].signature));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const ProgramDir program;
        twtest::WriteFile(program.Database(), inUse);
        twtest::WriteFile(program.Signature(), inUseSignature);
        const tw::TUpdateResult result = tw::DownloadReferenceFile(program.Request(server.Url(CasePath(i, kPath))));
        EXPECT_EQ(result.outcome, c.outcome);
        const bool installed = c.outcome == TUpdateOutcome::Installed;
        EXPECT_TRUE(twtest::ReadFile(program.Database()) == (installed ? c.database : inUse));
        EXPECT_EQ(twtest::ReadFile(program.Signature()), installed ? c.signature : inUseSignature);
        EXPECT_EQ(Entries(program.dir), installed ? 5u : 2u)
            << "nothing beside the pair but the kept one and the history";
    }
}

TEST(Download, FollowsBothFilesToAMirror) {
    const std::string good = GoodDatabase();
    LocalHttpServer mirror({{"/mirror/reference.dat", Whole(good)},
                            {"/mirror/reference.dat.sig", Whole(GoodSignature())}});
    const std::string there = "http://localhost:" + std::to_string(mirror.Port()) + "/mirror/reference.dat";
    LocalHttpServer server({{kPath, Http("302 Found", "Location: " + there + "\r\n", "")},
                            {kSigPath, Http("301 Moved Permanently", "Location: " + there + ".sig\r\n", "")}});
    const ProgramDir program;
    EXPECT_EQ(tw::DownloadReferenceFile(program.Request(server.Url(kPath))), TUpdateOutcome::Installed);
    program.ExpectInstalled("a mirror", good);
    EXPECT_EQ(mirror.Requests().size(), 2u);
}

// Only the request line, the Host that HTTP/1.1 requires and the close
// that proves the body's end: no name of the program's own, no cache
// directives. The signature is asked for first.
TEST(Download, AsksWithNothingOfItsOwn) {
    const std::string good = GoodDatabase();
    LocalHttpServer server({{kPath, Whole(good)}, {kSigPath, Whole(GoodSignature())}});
    const ProgramDir program;
    EXPECT_EQ(tw::DownloadReferenceFile(program.Request(server.Url(kPath))), TUpdateOutcome::Installed);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string rest = " HTTP/1.1\r\nHost: " + server.Host() + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(requests[0], "GET " + std::string(kSigPath) + rest);
    EXPECT_EQ(requests[1], "GET " + std::string(kPath) + rest);
}

// A port that was ours a moment ago: connecting to it is refused at once.
std::string FreedPort() {
    Winsock winsock;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = Loopback(0);
    int size = sizeof addr;
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size);
    closesocket(s);
    return std::to_string(ntohs(addr.sin_port));
}

TEST(Download, NothingListening) {
    const ProgramDir program;
    const std::string url = "http://127.0.0.1:" + FreedPort() + kPath;
    EXPECT_EQ(tw::DownloadReferenceFile(program.Request(url)), TUpdateOutcome::Unreachable);
    program.ExpectUntouched("nothing listening");
}

// The one refusal that comes after the pair was checked.
TEST(Download, ReadOnlyPairKeepsItsBytes) {
    const std::string good = GoodDatabase();
    LocalHttpServer server({{kPath, Whole(good)}, {kSigPath, Whole(GoodSignature())}});
    const ProgramDir program;
    for (const std::string& file : {program.Database(), program.Signature()})
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(tw::DownloadReferenceFile(program.Request(server.Url(kPath))), TUpdateOutcome::NotWritten);
    for (const std::string& file : {program.Database(), program.Signature()})
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    program.ExpectUntouched("read-only pair");
}

// However a server drags the download out, the limit that applies ends
// it: not before, and not long after. A trickle that kept the idle limit
// at bay once held an update for its whole deadline.
TEST(Download, EndsByItsLimitsWhateverTheServerDoes) {
    const std::string good = GoodDatabase();
    const std::string sig = Whole(GoodSignature());
    const std::string head = Http("200 OK", Length(good.size()), "");
    // A second to get going, then at least 200 bytes a second on average;
    // a server silent for a second has gone.
    const tw::TDownloadLimits limits = Limits(10000, 1000, 200, 1000);

    using O = TUpdateOutcome;
    struct Case {
        const char* name;
        Reply signature, database;
        tw::TDownloadLimits limits;
        O outcome;
        DWORD endsAtMs;  // when the limit that ends it runs out; 0: the download ends on its own
    };
    const Case cases[] = {
        // About ten bytes a second, each in time for the idle limit.
        {"a byte every 100 ms from the first", Reply(sig, Ending::Close, 100), Whole(good), limits, O::TooSlow,
         1000},
        {"a trickle with no floor runs into the deadline", sig, Reply(Whole(good), Ending::Close, 200, 32),
         Limits(2000, 1000, 0, 0), O::CutOff, 2000},
        {"silent: not even a status line", Reply("", Ending::Hold), Whole(good), limits, O::Unreachable, 1000},
        {"silent after the signature", sig, Reply("", Ending::Hold), limits, O::Unreachable, 1000},
        {"silent after the head", sig, Reply(head, Ending::Hold), limits, O::CutOff, 1000},
        // Some 700 bytes a second for longer than the grace: slow, and
        // still let through.
        {"slow but over the floor", Reply(sig, Ending::Close, 50, 64), Reply(Whole(good), Ending::Close, 50, 64),
         limits, O::Installed, 0},
    };
    LocalHttpServer server;
    ServeEach(server, cases);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const ProgramDir program;
        const DWORD start = GetTickCount();
        const TUpdateOutcome outcome =
            tw::DownloadReferenceFile(program.Request(server.Url(CasePath(i, kPath)), c.limits)).outcome;
        const DWORD took = GetTickCount() - start;
        program.Expect(c.name, outcome, c.outcome, good);
        if (c.endsAtMs) {
            // The clocks tick in steps of some milliseconds; a busy machine
            // may take its time to notice one ran out.
            EXPECT_GE(took + 50, c.endsAtMs) << c.name << ": given up before its limit";
            EXPECT_LE(took, c.endsAtMs + 1500) << c.name << ": went on past its limit";
        } else {
            EXPECT_GT(took, c.limits.rateGraceMs) << c.name << ": over before the floor applied";
        }
    }
}

// Cancelling a download that a server drags out: the thread leaves the
// connection, the pair stays as it was.
TEST(Download, CancelLeavesTheOldPair) {
    const std::string good = GoodDatabase();
    LocalHttpServer server({{kPath, Reply(Whole(good), Ending::Close, 1000)}, {kSigPath, Whole(GoodSignature())}});
    const ProgramDir program;
    tw::TReferenceDownload download;
    ASSERT_TRUE(download.Start(program.Request(server.Url(kPath))));
    const size_t signatureReply = Whole(GoodSignature()).size();
    ASSERT_TRUE(twtest::WaitUntil([&] { return server.BytesSent() >= signatureReply + 2; }));
    EXPECT_FALSE(download.Cancel());
    EXPECT_EQ(download.Outcome(), TUpdateOutcome::Cancelled);
    EXPECT_TRUE(twtest::WaitUntil([&] { return server.Abandoned() == 1; })) << "the connection is still open";
    program.ExpectUntouched("cancelled");
}

// ---- the browser's proxy

// The browser's proxy setting in the Wine registry, as one test sets it;
// the values that were there are put back at the end.
class BrowserProxySetting {
public:
    struct Value {
        const char* name;
        DWORD type;
        std::string data;  // the stored bytes, a terminator included if any
    };
    static Value Dword(const char* name, DWORD value) {
        return {name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
    }
    static Value Text(const char* name, const std::string& text) {
        return {name, REG_SZ, std::string(text.c_str(), text.size() + 1)};
    }
    static std::vector<Value> On(const std::string& server, const std::string& bypass = "", DWORD enable = 1) {
        return {Dword("ProxyEnable", enable), Text("ProxyServer", server), Text("ProxyOverride", bypass)};
    }

    explicit BrowserProxySetting(const std::vector<Value>& values) {
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
        for (Saved& saved : saved_) {
            DWORD size = 0;
            saved.present = RegQueryValueExA(key_, saved.name, nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS;
            if (saved.present) {
                saved.data.resize(size);
                RegQueryValueExA(key_, saved.name, nullptr, &saved.type,
                                 reinterpret_cast<BYTE*>(saved.data.data()), &size);
            }
            RegDeleteValueA(key_, saved.name);
        }
        for (const Value& v : values) Set(v.name, v.type, v.data);
    }
    ~BrowserProxySetting() {
        for (const Saved& saved : saved_)
            if (saved.present)
                Set(saved.name, saved.type, saved.data);
            else
                RegDeleteValueA(key_, saved.name);
        RegCloseKey(key_);
    }
    BrowserProxySetting(const BrowserProxySetting&) = delete;
    BrowserProxySetting& operator=(const BrowserProxySetting&) = delete;

private:
    static constexpr const char* kInternetSettings =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    struct Saved {
        explicit Saved(const char* name) : name(name) {}
        const char* name;
        bool present = false;
        DWORD type = 0;
        std::string data;
    };
    void Set(const char* name, DWORD type, const std::string& data) {
        EXPECT_EQ(RegSetValueExA(key_, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS)
            << name;
    }
    HKEY key_ = nullptr;
    Saved saved_[3] = {Saved("ProxyEnable"), Saved("ProxyServer"), Saved("ProxyOverride")};
};

using Setting = BrowserProxySetting;

TEST(ProxySetting, ReadWhereTheBrowserKeepsIt) {
    struct Case {
        const char* name;
        std::vector<Setting::Value> values;
        bool enabled;
        std::string server = "";
        std::string bypass = "";
    };
    const Case cases[] = {
        {"nothing set", {}, false},
        {"on, with a server and a bypass list", Setting::On("proxy:8080", "<local>;*.example"), true,
         "proxy:8080", "<local>;*.example"},
        {"off, the server kept", Setting::On("proxy:8080", "", 0), false, "proxy:8080"},
        {"any number but 0 is on", Setting::On("proxy:8080", "", 2), true, "proxy:8080"},
        {"a switch written as text is no switch",
         {Setting::Text("ProxyEnable", "1"), Setting::Text("ProxyServer", "proxy:8080")}, false, "proxy:8080"},
        {"a server written as a number reads as none",
         {Setting::Dword("ProxyEnable", 1), Setting::Dword("ProxyServer", 8080)}, true},
        {"a server stored without its terminator",
         {Setting::Dword("ProxyEnable", 1), {"ProxyServer", REG_SZ, "proxy:8080"}}, true, "proxy:8080"},
        // No browser writes such a value; the read must not follow it.
        {"a bypass list past any the dialog writes reads as none",
         {Setting::Dword("ProxyEnable", 1), Setting::Text("ProxyServer", "proxy:8080"),
          Setting::Text("ProxyOverride", std::string(100000, '*'))},
         true, "proxy:8080"},
    };
    for (const Case& c : cases) {
        const BrowserProxySetting setting(c.values);
        const tw::TProxySettings read = tw::ReadProxySettings();
        EXPECT_EQ(read.enabled, c.enabled) << c.name;
        EXPECT_EQ(read.server, c.server) << c.name;
        EXPECT_EQ(read.bypass, c.bypass) << c.name;
    }
}

// A request through a proxy names the whole URL, and the Host its origin.
TEST(DownloadThroughProxy, AsksTheProxyForTheWholeUrl) {
    const std::string good = GoodDatabase();
    const std::string url = "http://updates.invalid:8080" + std::string(kPath);
    LocalHttpServer proxy({{url, Whole(good)}, {url + ".sig", Whole(GoodSignature())}});
    const BrowserProxySetting setting(Setting::On(proxy.Host()));
    const ProgramDir program;
    EXPECT_EQ(tw::DownloadReferenceFile(program.Request(url, {}, tw::ReadProxySettings())),
              TUpdateOutcome::Installed);
    program.ExpectInstalled("through a proxy", good);
    const std::vector<std::string> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string rest = " HTTP/1.1\r\nHost: updates.invalid:8080\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(requests[0], "GET " + url + ".sig" + rest);
    EXPECT_EQ(requests[1], "GET " + url + rest);
}

// Which way each request goes, with a stand-in proxy that serves hosts no
// name lookup knows (".invalid" never resolves): a request that reaches
// them went through the proxy.
TEST(DownloadThroughProxy, GoesTheWayTheSettingSays) {
    const std::string good = GoodDatabase();
    const std::string hidden = "http://updates.invalid" + std::string(kPath);
    const std::string locked = "http://locked.invalid" + std::string(kPath);
    const Reply authenticate = Http("407 Proxy Authentication Required",
                                    "Proxy-Authenticate: Basic realm=\"office\"\r\n" + Length(0), "");
    LocalHttpServer proxy({{hidden, Whole(good)}, {hidden + ".sig", Whole(GoodSignature())},
                           {locked + ".sig", authenticate}, {locked, authenticate}});
    LocalHttpServer origin({{kPath, Whole(good)},
                            {kSigPath, Whole(GoodSignature())},
                            {"/hop", Http("302 Found", "Location: " + hidden + "\r\n", "")},
                            {"/hop.sig", Http("302 Found", "Location: " + hidden + ".sig\r\n", "")},
                            {"/locked.sig", authenticate}});
    const std::string at = proxy.Host(), elsewhere = "127.0.0.1:" + FreedPort();
    const std::string local = "http://localhost:" + std::to_string(origin.Port());

    using O = TUpdateOutcome;
    struct Case {
        const char* name;
        std::vector<Setting::Value> setting;
        std::string url;
        O outcome;
        size_t proxied, direct;  // requests each server saw
    };
    const Case cases[] = {
        {"a host only the proxy knows", Setting::On(at), hidden, O::Installed, 2, 0},
        {"the http= entry of a per-protocol list",
         Setting::On("ftp=" + elsewhere + "; http=" + at + ";https=" + elsewhere), hidden, O::Installed, 2, 0},
        {"the proxy asks for a password", Setting::On(at), locked, O::ProxyCredentials, 1, 0},
        {"a 407 from a server that is no proxy", {}, origin.Url("/locked"), O::Unreachable, 0, 1},
        {"no proxy listening", Setting::On(elsewhere), hidden, O::Unreachable, 0, 0},
        {"no proxy, and a host no lookup knows", {}, hidden, O::Unreachable, 0, 0},

        {"off", Setting::On(at, "", 0), origin.Url(kPath), O::Installed, 0, 2},
        {"a per-protocol list without http=", Setting::On("https=" + at + ";ftp=" + at), origin.Url(kPath),
         O::Installed, 0, 2},
        {"a bypass pattern that matches the host", Setting::On(at, "*.example; 127.0.0.*"), origin.Url(kPath),
         O::Installed, 0, 2},
        {"<local> and a name without a dot", Setting::On(at, "<local>"), local + kPath, O::Installed, 0, 2},
        // An address has dots: not local, so the proxy is asked, and it
        // has nothing for the origin.
        {"<local> and an address", Setting::On(at, "<local>"), origin.Url(kPath), O::Unreachable, 1, 0},
        {"each hop decides again: a bypassed host sends to one only the proxy knows",
         Setting::On(at, "<local>"), local + "/hop", O::Installed, 2, 2},
    };
    for (const Case& c : cases) {
        const BrowserProxySetting setting(c.setting);
        const size_t proxiedBefore = proxy.Requests().size(), directBefore = origin.Requests().size();
        const ProgramDir program;
        const TUpdateOutcome outcome = tw::DownloadReferenceFile(program.Request(c.url, {}, tw::ReadProxySettings())).outcome;
        program.Expect(c.name, outcome, c.outcome, good);
        EXPECT_EQ(proxy.Requests().size() - proxiedBefore, c.proxied) << c.name;
        EXPECT_EQ(origin.Requests().size() - directBefore, c.direct) << c.name;
    }
}

// Through a real proxy: tinyproxy on 127.0.0.1, which with_tinyproxy.sh
// starts for these tests and names in TARNWICK_TINYPROXY_PORT. It adds a
// Via header naming itself to what it passes on, so the origin sees which
// requests came through it.
TEST(Tinyproxy, CarriesTheUpdateUnlessBypassed) {
    const char* port = std::getenv("TARNWICK_TINYPROXY_PORT");
    ASSERT_TRUE(port && *port) << "run through tests/update/with_tinyproxy.sh";
    const std::string good = GoodDatabase();
    LocalHttpServer origin({{kPath, Whole(good)}, {kSigPath, Whole(GoodSignature())}});
    const std::string address = origin.Url(kPath);
    origin.Serve("/hop", Http("302 Found", "Location: " + address + "\r\n", ""));
    origin.Serve("/hop.sig", Http("302 Found", "Location: " + address + ".sig\r\n", ""));
    const std::string local = "http://localhost:" + std::to_string(origin.Port());
    const std::string proxy = std::string("127.0.0.1:") + port;

    struct Case {
        const char* name;
        std::string server, bypass, url;
        std::vector<bool> via;  // for each request the origin saw, in order
    };
    const Case cases[] = {
        {"through the proxy", proxy, "", address, {true, true}},
        {"the http= entry", "https=127.0.0.1:1;http=" + proxy, "", address, {true, true}},
        {"<local> bypasses a name without a dot", proxy, "<local>", local + kPath, {false, false}},
        {"a bypassed host redirects to one that is not", proxy, "<local>", local + "/hop",
         {false, true, false, true}},
    };
    for (const Case& c : cases) {
        const BrowserProxySetting setting(Setting::On(c.server, c.bypass));
        const size_t before = origin.Requests().size();
        const ProgramDir program;
        const TUpdateOutcome outcome = tw::DownloadReferenceFile(program.Request(c.url, {}, tw::ReadProxySettings())).outcome;
        program.Expect(c.name, outcome, TUpdateOutcome::Installed, good);
        const std::vector<std::string> requests = origin.Requests();
        ASSERT_EQ(requests.size() - before, c.via.size()) << c.name;
        for (size_t i = 0; i < c.via.size(); ++i) {
            const std::string& head = requests[before + i];
            const bool via = head.find("\nVia: ") != std::string::npos && head.find("tinyproxy") != std::string::npos;
            EXPECT_EQ(via, c.via[i]) << c.name << ", request " << i << ":\n" << head;
        }
    }
}

}  // namespace
