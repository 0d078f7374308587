#pragma once
// The application object: the title, the two seams (message boxes and
// shell opens, which tests replace), and the one place where a failure
// that travelled up to an event is shown.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace tw {

class TForm;

// Message boxes and the folder browser. Tests answer them through a
// subclass instead of a box that would wait for a user.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual int Show(HWND owner, const std::string& text, const std::string& caption, UINT flags);
    // The shell's folder browser opened on selected; the chosen folder, or
    // nothing when cancelled.
    virtual std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                                       const std::string& selected);
    // The system's Open box for one existing file; filter as the box takes
    // it ("Name\0*.ext\0...", ending in two nulls). Nothing when cancelled.
    virtual std::optional<std::string> OpenFile(HWND owner, const std::string& title, const char* filter);
    // The system's Save As box, opened on name, asking before it names a
    // file that exists; the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> SaveFile(HWND owner, const std::string& title, const char* filter,
                                                const std::string& name, const char* extension);
};

// Opening a file or web address with the verb "open".
class Shell {
public:
    virtual ~Shell() = default;
    virtual void Open(HWND owner, const std::string& target, const std::string& directory);
};

class TApplication {
public:
    std::string Title = "Tarnwall";
    HINSTANCE Instance = nullptr;
    HICON Icon = nullptr;

    Dialogs& dialogs() { return *dialogs_; }
    Shell& shell() { return *shell_; }
    void SetDialogs(Dialogs* d) { dialogs_ = d ? d : &defaultDialogs_; }
    void SetShell(Shell* s) { shell_ = s ? s : &defaultShell_; }

    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
        return dialogs_->Show(owner, text, caption, flags);
    }

    // The standard error box: the failure's text under the application's
    // title. The program goes on afterwards.
    void ShowFailure(const std::string& message);

    // Lets the windows handle what is pending; long work calls it at the
    // points it names, often a million times a second. Under Wine every look
    // at an empty queue is a round trip to the wineserver (6 to 40 us), so it
    // looks only when PumpIntervalMs have passed since it last looked: to a
    // person the window reacts as before, and the work is not dominated by
    // the pump. ProcessMessagesNow looks at once.
    DWORD PumpIntervalMs = 10;  // tests that need every look set 0
    void ProcessMessages() {
        if (LookIsDue()) ProcessMessagesNow();
    }
    // Whether ProcessMessages would look at the queue now: work that shows
    // its progress brings the window up to date only then, since nothing
    // is painted in between.
    bool LookIsDue() const { return GetTickCount() - lastPump_ >= PumpIntervalMs; }
    void ProcessMessagesNow();
    // The one function the portable code is handed for ProcessMessages.
    std::function<void()> Pump() {
        return [this] { ProcessMessages(); };
    }

    // Called when a form starts its modal loop; tests use it to see and
    // close dialogs.
    std::function<void(TForm&)> OnModalShow;

    // The application window: the program's taskbar button, titled with
    // Title, which owns the main window. Without it (as in tests) the main
    // window carries its own button.
    void CreateHandle();
    HWND Handle() const { return handle_; }
    HWND MainForm = nullptr;

    // Minimising hides the main window and shows the taskbar button
    // minimised; restoring brings both back. OnMinimize and OnRestore are
    // told afterwards.
    void Minimize();
    void Restore();
    std::function<void()> OnMinimize, OnRestore;

private:
    Dialogs defaultDialogs_;
    Shell defaultShell_;
    Dialogs* dialogs_ = &defaultDialogs_;
    Shell* shell_ = &defaultShell_;
    HWND handle_ = nullptr;
    bool minimized_ = false;
    DWORD lastPump_ = 0;
    static LRESULT CALLBACK AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

TApplication& Application();

// Registers the window classes and common controls once.
void InitializeUi(HINSTANCE instance);

}  // namespace tw
