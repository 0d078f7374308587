// Every input kept in fuzz/corpus (seeds and crashers found once) goes
// through the fuzzers' bodies again on each test run.
#include "FuzzTargets.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the body on every entry of the target's corpus folder. Nothing is checked about what the
// body does with the input, so an input passes when the body returns from it.
void Replay(const char* target, void (*body)(const uint8_t*, size_t)) {
    const twtest::fs::path dir = twtest::fs::path(twtest::SourceDir()) / "fuzz" / "corpus" / target;
    int inputs = 0;
    for (const auto& entry : twtest::fs::directory_iterator(dir)) {
        const std::string bytes = twtest::ReadFile(entry.path().string());
        body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++inputs;
    }
    // Without this count an empty corpus folder would pass with nothing replayed.
    EXPECT_GT(inputs, 0) << dir.string();
}

// The string picks the corpus folder and the function the body. Nothing compares the two, so a new
// target needs a folder of that exact name and the matching function beside it.
TEST(FuzzReplay, Ini) { Replay("fuzz_ini", twfuzz::FuzzIni); }
TEST(FuzzReplay, Load) { Replay("fuzz_load", twfuzz::FuzzLoad); }
TEST(FuzzReplay, Settings) { Replay("fuzz_settings", twfuzz::FuzzSettings); }
TEST(FuzzReplay, Update) { Replay("fuzz_update", twfuzz::FuzzUpdate); }
TEST(FuzzReplay, Check) { Replay("fuzz_check", twfuzz::FuzzCheck); }
TEST(FuzzReplay, Signature) { Replay("fuzz_signature", twfuzz::FuzzSignature); }
TEST(FuzzReplay, Http) { Replay("fuzz_http", twfuzz::FuzzHttp); }
TEST(FuzzReplay, Proxy) { Replay("fuzz_proxy", twfuzz::FuzzProxy); }
TEST(FuzzReplay, RegFile) { Replay("fuzz_regfile", twfuzz::FuzzRegFile); }
TEST(FuzzReplay, Version) { Replay("fuzz_version", twfuzz::FuzzVersion); }
TEST(FuzzReplay, CommandTarget) { Replay("fuzz_command_target", twfuzz::FuzzCommandTarget); }
TEST(FuzzReplay, Hosts) { Replay("fuzz_hosts", twfuzz::FuzzHosts); }
TEST(FuzzReplay, Catalog) { Replay("fuzz_catalog", twfuzz::FuzzCatalog); }

}  // namespace
