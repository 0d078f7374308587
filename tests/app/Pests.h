#pragma once
// Copies of the harmless test pest started as real processes; the ones
// still running are ended with the test.

#include "base/Text.h"
#include "monitor/ProcessImages.h"
#include "win/Handle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace twtest {

// Started copies of a program; the ones still running are ended at the end.
class Pests {
public:
    explicit Pests(std::string exe) : exe_(std::move(exe)) {}
    ~Pests() {
        for (auto& p : processes_)
            if (WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT) TerminateProcess(p.get(), 1);
        for (auto& p : processes_) WaitForSingleObject(p.get(), 5000);
    }
    void Start(int copies = 1) {
        for (int i = 0; i < copies; ++i) {
            STARTUPINFOA si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            std::string command = "\"" + exe_ + "\"";
            ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       nullptr, &si, &pi));
            CloseHandle(pi.hThread);
            processes_.emplace_back(pi.hProcess);
        }
        // A new process shows in the snapshots once its modules are loaded.
        for (int i = 0; i < 60; ++i) {
            std::vector<std::string> images;
            tw::ListRunningImages(images);
            if (std::any_of(images.begin(), images.end(),
                            [&](const std::string& s) { return tw::SameName(s, exe_); }))
                break;
            Sleep(50);
        }
    }
    bool AllEnded(DWORD ms = 5000) {
        for (auto& p : processes_)
            if (WaitForSingleObject(p.get(), ms) != WAIT_OBJECT_0) return false;
        return true;
    }
    bool AnyRunning() {
        return std::any_of(processes_.begin(), processes_.end(),
                           [](auto& p) { return WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT; });
    }
    const std::string& Exe() const { return exe_; }

private:
    std::string exe_;
    std::vector<tw::UniqueHandle> processes_;
};

}  // namespace twtest
