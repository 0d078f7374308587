// The real Tarnwick.exe killed at random moments of `/check /fix` while it
// holds and removes Run values that start known pests; after each kill
// (and the start-up's settling) every value is in its place or held whole
// with its record, and restoring all puts the registry back exactly.
#include "RealProgram.h"

#include "check/CheckFixSupport.h"

#include "refdb/Crypt.h"
#include "refdb/Lookup.h"
#include "quarantine/QuarantineStore.h"
#include "sys/TextForms.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace twtest {
namespace {

constexpr int kValues = 40;

std::string PestName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "runpest%03d.exe", i);
    return name;
}

std::string ValueName(int i) { return "Tarnwick kill test " + std::to_string(i); }

struct Planted {
    std::string name;
    DWORD type;
    std::string bytes;  // UTF-16LE with its terminator, as the wide calls read it
};

bool ReadValue(const std::string& name, DWORD& type, std::string& bytes) {
    return ReadValueBytes(HKEY_CURRENT_USER, kRunKey, name, type, bytes);
}

class CheckFixKill : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(InstallProgram(program));
        const std::string digest = tw::FileMd5(BuildBin() + "TestPest.exe");
        std::string files = "[Files]\r\n", sums = "[Checksums]\r\n";
        for (int i = 0; i < kValues; ++i) {
            files += PestName(i) + "=Planted pest " + std::to_string(i) + "\r\n";
            sums += PestName(i) + "=" + digest + "\r\n";
        }
        WriteFile(program.Path("Reference.dat"), Enciphered(files + "\r\n" + sums, tw::DatabaseKey()));
        DeleteFileA(program.Path("Reference.dat.sig").c_str());
        CreateDirectoryA(pests.Path("Start Me").c_str(), nullptr);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (int i = 0; i < kValues; ++i) {
            const std::string path = pests.Path("Start Me\\" + PestName(i));
            ASSERT_TRUE(CopyFileA((BuildBin() + "TestPest.exe").c_str(), path.c_str(), FALSE));
            const std::wstring command = tw::WideOfUtf8("\"" + path + "\" /tray") + L'\0';
            Planted p{ValueName(i), i % 2 ? DWORD(REG_EXPAND_SZ) : DWORD(REG_SZ),
                      std::string(reinterpret_cast<const char*>(command.data()), command.size() * 2)};
            ASSERT_EQ(RegSetValueExW(key, tw::WideOfUtf8(p.name).c_str(), 0, p.type,
                                     reinterpret_cast<const BYTE*>(p.bytes.data()), static_cast<DWORD>(p.bytes.size())),
                      ERROR_SUCCESS);
            planted.push_back(std::move(p));
        }
        RegCloseKey(key);
    }
    void TearDown() override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            for (const Planted& p : planted) RegDeleteValueA(key, p.name.c_str());
            RegCloseKey(key);
        }
        UiTest::TearDown();
    }

    // Restores every held value, then finds each planted value as it was.
    void RestoreAll(tw::TQuarantineStore& store) {
        using R = tw::TQuarantineStore::RestoreResult;
        for (const tw::TQuarantineEntry& e : store.Settle()) {
            const R r = store.Restore(e);
            // A kill between a value's copy and its removal left both.
            EXPECT_TRUE(r == R::Restored || r == R::Exists) << e.Name;
        }
        for (const Planted& p : planted) {
            SCOPED_TRACE(p.name);
            DWORD type = 0;
            std::string bytes;
            ASSERT_TRUE(ReadValue(p.name, type, bytes));
            EXPECT_EQ(type, p.type);
            EXPECT_EQ(bytes, p.bytes);
        }
        store.Empty(store.Entries(), indexFailed);
    }

    TempDir program, pests;
    std::vector<Planted> planted;
    bool indexFailed = false;
};

TEST_F(CheckFixKill, EveryValueInItsPlaceOrHeldWholeAndRestorable) {
    tw::TQuarantineStore store(program.Dir());
    // One whole run first, to know how long the kills have to fall in.
    const auto start = std::chrono::steady_clock::now();
    {
        Program run(program, "/check /fix");
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.ExitCode(120000), 1u);
    }
    const DWORD whole = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    for (const Planted& p : planted) {
        DWORD type = 0;
        std::string bytes;
        EXPECT_FALSE(ReadValue(p.name, type, bytes)) << p.name << " was not fixed";
    }
    RestoreAll(store);

    constexpr int kKills = 8;
    std::mt19937 rng(20261220);
    for (int k = 0; k < kKills && !HasFailure(); ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        {
            Program run(program, "/check /fix");
            ASSERT_TRUE(run.started);
            // Each kill in its own slice of the run, somewhere in it.
            const DWORD slice = whole / kKills + 1;
            Sleep(slice * k + std::uniform_int_distribution<DWORD>(0, slice)(rng));
            run.Kill();
        }
        const std::vector<tw::TQuarantineEntry> held = store.Settle();
        for (const Planted& p : planted) {
            SCOPED_TRACE(p.name);
            DWORD type = 0;
            std::string bytes;
            if (ReadValue(p.name, type, bytes)) {
                EXPECT_EQ(type, p.type);
                EXPECT_EQ(bytes, p.bytes);
                continue;
            }
            bool heldWhole = false;
            for (const tw::TQuarantineEntry& e : held)
                if (e.kind == tw::TQuarantineEntry::Kind::Value && e.ValueName == p.name)
                    heldWhole = heldWhole || HoldsValueWhole(store, e, p.type, p.bytes);
            EXPECT_TRUE(heldWhole) << "neither in place nor held whole";
        }
        RestoreAll(store);
    }
}

}  // namespace
}  // namespace twtest
