#pragma once
// For tests that create the real windows in-process: a Dialogs that
// records every box and answers from a script, a Shell that records what
// it was asked to open, and a main window made in a program folder of the
// test's own.

#include "app/MainForm.h"
#include "base/Text.h"
#include "engine/ProcessImages.h"
#include "history/History.h"
#include "refdb/Crypt.h"
#include "ui/Application.h"
#include "sys/Handle.h"
#include "sys/TextForms.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace twtest {

struct Box {
    std::string text, caption;
    UINT flags;
    HWND owner = nullptr;
};

class RecordingDialogs : public tw::Dialogs {
public:
    std::vector<Box> boxes;
    std::deque<int> answers;  // IDYES, IDNO, ...; IDNO when empty
    std::function<void(const Box&)> onShow;
    // Answers the folder browser, which is told the folder it opens on;
    // the real browser when not set.
    std::function<std::optional<std::string>(const std::string& selected)> browse;
    std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                               const std::string& selected) override {
        return browse ? browse(selected) : tw::Dialogs::BrowseForFolder(owner, title, selected);
    }
    // Answers the Open box; nothing (cancelled) when not set.
    std::function<std::optional<std::string>()> openFile;
    std::optional<std::string> OpenFile(HWND, const std::string&, const char*) override {
        return openFile ? openFile() : std::nullopt;
    }
    // Answers the Save As box; nothing (cancelled) when empty.
    std::string saveAs;
    std::optional<std::string> SaveFile(HWND, const std::string&, const char*, const std::string&,
                                        const char*) override {
        return saveAs.empty() ? std::nullopt : std::optional<std::string>(saveAs);
    }
    int Show(HWND owner, const std::string& text, const std::string& caption, UINT flags) override {
        boxes.push_back({text, caption, flags, owner});
        if (onShow) onShow(boxes.back());
        if (answers.empty()) return IDNO;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

class RecordingShell : public tw::Shell {
public:
    std::vector<std::string> opened;
    void Open(HWND, const std::string& target, const std::string& directory) override {
        opened.push_back(target + "|" + directory);
    }
};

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
            STARTUPINFOW si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            std::wstring command = L"\"" + tw::WideOfUtf8(exe_) + L"\"";
            ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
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

// Installs the recorders for one test and takes them away again.
class UiTest : public ::testing::Test {
public:
    // The folder of the test program, beside Tarnwick.exe and its database.
    static std::string BuildBin();

protected:
    void SetUp() override {
        tw::InitializeUi(GetModuleHandleA(nullptr));
        tw::Application().SetDialogs(&dialogs);
        tw::Application().SetShell(&shell);
        tw::Application().OnModalShow = nullptr;
        tw::Application().PumpIntervalMs = 10;
    }
    void TearDown() override {
        form.reset();
        tw::Application().PumpIntervalMs = 10;
        tw::Application().SetDialogs(nullptr);
        tw::Application().SetShell(nullptr);
        tw::Application().OnModalShow = nullptr;
    }

    tw::MainFormOptions Options() const {
        tw::MainFormOptions o;
        o.programDir = program.Dir();
        o.splashMilliseconds = 0;
        o.updateHost = "127.0.0.1:1";
        o.website = "http://www.tarnwick.example/";
        o.endsProgram = false;
        o.watchBrowserWindows = false;
        return o;
    }

    // The main window made in the test's program folder, as start-up makes
    // it: created, then shown.
    tw::TMainForm& Start() {
        form = std::make_unique<tw::TMainForm>(Options());
        form->Create();
        form->Show();
        return *form;
    }

    // Copies the sample database of this build and its signature into the
    // program folder.
    void CopySampleDatabase() {
        for (const char* name : {"Reference.dat", "Reference.dat.sig"})
            CopyFileA((BuildBin() + name).c_str(), program.Path(name).c_str(), FALSE);
    }
    // Enciphers plain database text into the program folder.
    void WriteDatabase(const std::string& plain) {
        WriteFile(program.Path("Reference.dat"), Enciphered(plain, tw::DatabaseKey()));
    }
    // The history's events in the program folder, "what: detail" each,
    // oldest first.
    std::vector<std::string> History() const {
        std::vector<std::string> lines;
        for (const tw::THistoryEvent& e : tw::ReadHistory(program.Dir())) lines.push_back(e.what + ": " + e.detail);
        return lines;
    }
    RecordingDialogs dialogs;
    RecordingShell shell;
    TempDir program;
    std::unique_ptr<tw::TMainForm> form;
};

}  // namespace twtest
