#pragma once
// For tests that create the real windows in-process: a Dialogs that
// records every box and answers from a script, a Shell that records what
// it was asked to open, and a main window made in a program folder of the
// test's own.

#include "app/MainForm.h"
#include "ui/Application.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace twtest {

struct Box {
    std::string text, caption;
    UINT flags;
};

class RecordingDialogs : public tw::Dialogs {
public:
    std::vector<Box> boxes;
    std::deque<int> answers;  // IDYES, IDNO, ...; IDNO when empty
    std::function<void(const Box&)> onShow;
    int Show(HWND, const std::string& text, const std::string& caption, UINT flags) override {
        boxes.push_back({text, caption, flags});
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

    // Copies the sample database of this build into the program folder.
    void CopySampleDatabase() {
        CopyFileA((BuildBin() + "Reference.dat").c_str(), program.Path("Reference.dat").c_str(), FALSE);
    }
    RecordingDialogs dialogs;
    RecordingShell shell;
    TempDir program;
    std::unique_ptr<tw::TMainForm> form;
};

}  // namespace twtest
