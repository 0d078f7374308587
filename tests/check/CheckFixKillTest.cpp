// The check's fix killed at random moments while it holds and removes
// planted Run values: after each kill (and the start-up's settling) every
// value is in its place or held whole with its record, and restoring all
// puts the registry back exactly.
#include "CheckFixSupport.h"
#include "TestSupport.h"
#include "base/FileIo.h"
#include "quarantine/QuarantineStore.h"
#include "quarantine/RegistryFile.h"
#include "sys/SystemFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace twtest {
namespace {

constexpr int kValues = 40;
constexpr int kKills = 12;

struct Planted {
    std::string name;
    DWORD type;
    std::string bytes;
};

std::vector<Planted> Plant() {
    std::vector<Planted> planted;
    for (int i = 0; i < kValues; ++i) {
        const std::wstring text = L"C:\\pest\\p" + std::to_wstring(i) + L".exe";
        Planted p{KillValueName(i), REG_SZ, WideBytes(text + L'\0')};
        switch (i % 5) {
            case 1: p.type = REG_EXPAND_SZ; break;
            case 2: p.type = REG_DWORD; p.bytes = std::string("\x01\x02\x03", 3) + static_cast<char>(i); break;
            case 3: p.type = REG_MULTI_SZ; p.bytes = WideBytes(text + L'\0' + L"second" + L'\0' + L'\0'); break;
            case 4: p.type = REG_BINARY; p.bytes = std::string("\x00\xFF", 2) + static_cast<char>(i); break;
            default: break;
        }
        SetValueBytes(HKEY_CURRENT_USER, kRunKey, p.name, p.type, p.bytes);
        planted.push_back(std::move(p));
    }
    return planted;
}

// Starts the driver on the folder; its process handle.
HANDLE StartDriver(const TempDir& program) {
    std::string exe = tw::ModulePath(nullptr);
    exe = exe.substr(0, exe.find_last_of('\\')) + "\\check_fix_driver.exe";
    std::string folder = program.Dir();
    folder.pop_back();
    std::string command = "\"" + exe + "\" \"" + folder + "\" " + std::to_string(kValues);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

bool StillThere(const Planted& p) {
    DWORD type = 0;
    std::string bytes;
    return ReadValueBytes(HKEY_CURRENT_USER, kRunKey, p.name, type, bytes);
}

// Restores every held value (a value also still in its place, from a kill
// between its copy and its removal, is there already), then finds each
// planted value exactly as it was.
void RestoreAll(tw::TQuarantineStore& store, const std::vector<Planted>& planted) {
    using R = tw::TQuarantineStore::RestoreResult;
    for (const auto& e : store.Settle()) {
        const R r = store.Restore(e);
        EXPECT_TRUE(r == R::Restored || r == R::Exists) << e.Name;
    }
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.name);
        DWORD type = 0;
        std::string bytes;
        EXPECT_TRUE(ReadValueBytes(HKEY_CURRENT_USER, kRunKey, p.name, type, bytes));
        EXPECT_EQ(type, p.type);
        EXPECT_EQ(bytes, p.bytes);
    }
}

TEST(CheckFixKill, EveryValueInItsPlaceOrHeldWholeAndRestorable) {
    const std::vector<Planted> planted = Plant();
    TempDir program;
    tw::TQuarantineStore store(program.Dir());
    std::mt19937 rng(20261220);
    // One whole run first, to know how long the kills have to fall in.
    const auto start = std::chrono::steady_clock::now();
    {
        HANDLE run = StartDriver(program);
        ASSERT_NE(run, nullptr);
        WaitForSingleObject(run, INFINITE);
        CloseHandle(run);
    }
    const DWORD whole = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    RestoreAll(store, planted);

    for (int k = 0; k < kKills && !HasFailure(); ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        HANDLE run = StartDriver(program);
        ASSERT_NE(run, nullptr);
        // Each kill in its own slice of the run, somewhere in it.
        const DWORD slice = whole / kKills + 1;
        Sleep(slice * k + std::uniform_int_distribution<DWORD>(0, slice)(rng));
        TerminateProcess(run, 1);
        WaitForSingleObject(run, INFINITE);
        CloseHandle(run);
        const std::vector<tw::TQuarantineEntry> held = store.Settle();
        for (const Planted& p : planted) {
            SCOPED_TRACE(p.name);
            DWORD type = 0;
            std::string bytes;
            const bool inPlace = ReadValueBytes(HKEY_CURRENT_USER, kRunKey, p.name, type, bytes);
            if (inPlace) {
                EXPECT_EQ(type, p.type);
                EXPECT_EQ(bytes, p.bytes);
                continue;
            }
            bool heldWhole = false;
            for (const tw::TQuarantineEntry& e : held)
                if (e.kind == tw::TQuarantineEntry::Kind::Value && e.ValueName == p.name)
                    heldWhole |= HoldsValueWhole(store, e, p.type, p.bytes);
            EXPECT_TRUE(heldWhole) << "neither in place nor held whole";
        }
        // Everything back, so that the next run has all of it to do again.
        RestoreAll(store, planted);
    }
    // The last run to its end, then everything back.
    HANDLE run = StartDriver(program);
    ASSERT_NE(run, nullptr);
    WaitForSingleObject(run, INFINITE);
    CloseHandle(run);
    for (const Planted& p : planted) EXPECT_FALSE(StillThere(p)) << p.name;
    RestoreAll(store, planted);
    for (const Planted& p : planted) DeleteValue(HKEY_CURRENT_USER, kRunKey, p.name);
}

}  // namespace
}  // namespace twtest
