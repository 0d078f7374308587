// The live update's download against a real HTTP server on 127.0.0.1.
#include "update/Download.h"

#include "LocalHttpServer.h"
#include "update/UpdateValidation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const tw::TCipherKey kKey{1234, 5678, 9012};
const char kOld[] = "the database we have, kept byte for byte\r\n";

std::string Encipher(const std::string& plain) {
    std::string out(plain.size(), '\0');
    EXPECT_TRUE(tw::EncipherBuffer(plain.data(), plain.size(), out.data(), kKey, out.size()));
    return out;
}

// Long enough that its first half still holds a section.
std::string GoodDatabase() {
    std::string plain = "[Files]\r\nTestPest.exe=Test pest\r\n";
    for (int i = 0; i < 20; ++i) plain += "Pest" + std::to_string(i) + ".exe=Pest " + std::to_string(i) + "\r\n";
    plain += "[Registry]\r\n{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}=Test pest\r\n";
    return Encipher(plain);
}

using twtest::Http;
using twtest::Length;
using twtest::LocalHttpServer;
using twtest::Loopback;
using twtest::Winsock;

using twtest::Entries;

// A refused download leaves the old file and nothing beside it.
void ExpectUntouched(const twtest::TempDir& dir, const std::string& target, const std::string& name) {
    const std::string now = twtest::ReadFile(target);
    EXPECT_TRUE(now == kOld) << name << ": the target changed to " << now.size() << " bytes";
    EXPECT_EQ(Entries(dir), 1u) << name << ": a temporary file was left";
}

TEST(Download, ReplacesOnlyWithAWholeUsableDatabase) {
    const std::string good = GoodDatabase();
    const std::string half = good.substr(0, good.size() / 2);
    ASSERT_TRUE(tw::IsUsableReferenceData(half, kKey)) << "the half must pass the content check alone";
    std::string noise(4096, '\0');
    std::mt19937 rng(7);
    for (char& c : noise) c = static_cast<char>(rng());
    const std::string page = "<html><body><h1>404 Not Found</h1></body></html>";

    struct Case {
        const char* name;
        std::string reply;
        bool replaced;
        size_t maxLength = tw::kMaxReferenceLength;
    };
    const Case cases[] = {
        {"a good file", Http("200 OK", Length(good.size()), good), true},
        {"no Content-Length: the body ends when the server closes", Http("200 OK", "", good), true},
        // The fault of the naive download: the error page saved as the database.
        {"404 with an HTML page", Http("404 Not Found", Length(page.size()), page), false},
        {"404 whose body is a database: the status alone refuses it",
         Http("404 Not Found", Length(good.size()), good), false},
        {"200 with bytes that decipher to no section", Http("200 OK", Length(noise.size()), noise), false},
        {"announces the whole file, closes half-way", Http("200 OK", Length(good.size()), half), false},
        {"200 with an empty body", Http("200 OK", Length(0), ""), false},
        {"200 with an empty body ended by closing", Http("200 OK", "", ""), false},
        {"exactly the bound", Http("200 OK", Length(good.size()), good), true, good.size()},
        {"announced one byte over the bound", Http("200 OK", Length(good.size()), good), false,
         good.size() - 1},
        {"one byte over the bound, not announced", Http("200 OK", "", good), false, good.size() - 1},
    };

    std::vector<std::pair<std::string, std::string>> replies;
    for (size_t i = 0; i < std::size(cases); ++i)
        replies.emplace_back("/" + std::to_string(i) + "/updates/spyware/reference.dat", cases[i].reply);
    LocalHttpServer server(replies);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        twtest::TempDir dir;
        const std::string target = dir.Path("Reference.dat");
        twtest::WriteFile(target, kOld);
        const bool done = tw::DownloadReferenceFile(server.Url(replies[i].first), target, kKey, c.maxLength);
        EXPECT_EQ(done, c.replaced) << c.name;
        if (c.replaced) {
            EXPECT_TRUE(twtest::ReadFile(target) == good) << c.name << ": not the served bytes";
            EXPECT_EQ(Entries(dir), 1u) << c.name;
        } else {
            ExpectUntouched(dir, target, c.name);
        }
    }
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
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/updates/spyware/reference.dat";
    EXPECT_FALSE(tw::DownloadReferenceFile(url, target, kKey));
    ExpectUntouched(dir, target, "nothing listening");
}

// The one refusal that comes after the temporary file was written.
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

}  // namespace
