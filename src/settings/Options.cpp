/*
 * Ties the option controls to their keys in the ini file, gives out snapshots of their states, and
 * looks after the statistics, the Run entry and the tray icon. Setup has to come first: it stores
 * the control pointers and fills the property list that loading and saving walk through. At
 * shutdown SaveSettings only prepares text, and SaveStatistics adds its own section and replaces
 * the file; settingsStaged_ tells the second step whether the first left anything to carry. The
 * tray methods share the icon and the taskbar window between them.
 */
#include "settings/Options.h"

#include "base/Failure.h"
#include "base/FileIo.h"
#include "base/Locale.h"
#include "ini/BigIniFile.h"
#include "settings/StoredValues.h"
#include "ui/Application.h"
#include "win/ProgramDir.h"
#include "win/RegKey.h"

#include <windows.h>

#include <utility>

namespace tw {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunValue[] = "Tarnwick";

void TOptions::Setup(HWND owner, const std::string& iniPath, const TOptionControls& controls) {
    owner_ = owner;
    controls_ = controls;
    storage_.FileName = iniPath;
    tray_.Setup(owner_, Application().Icon, "Tarnwall");
    // The callbacks set here hold this object's address, so it must stay where it is for as long
    // as they can be called.
    tray_.OnClick = [this] { RxTrayIcon1Click(); };
    // The application's minimise and restore events are taken only for the main form, so MainForm
    // must already be set when Setup runs.
    if (Application().MainForm == owner_) {
        Application().OnMinimize = [this] { AppEvents1Minimize(); };
        Application().OnRestore = [this] { AppEvents1Restore(); };
    }
    DefineStoredProperties();
}

// The list order is the order in which keys are saved. The lambdas keep bare control pointers,
// which must be valid and outlive the list. chkStartup is left out because its state comes from
// the registry.
void TOptions::DefineStoredProperties() {
    using Kind = TFormStorage::Kind;
    auto check = [](const char* key, TCheckBox* box) {
        return TFormStorage::Property{
            key, Kind::Boolean, [box] { return RenderBool(box->Checked()); },
            [box](const std::string& text) {
                // Text that is not a stored boolean leaves the box as it was.
                if (const auto value = ParseStoredBool(text)) box->SetChecked(*value);
            }};
    };
    const TOptionControls& c = controls_;
    TComboBox* speed = c.comboSpeed;
    TCheckBox* autoStart = c.chkAutoStartMonitor;
    TEdit* homepage = c.Homepage;
    storage_.Properties = {
        check("chkAutoStartMonitor_Checked", c.chkAutoStartMonitor),
        check("chkMinimize_Checked", c.chkMinimize),
        check(kQuarantineOptionKey, c.chkQuarantine),
        {"comboSpeed_ItemIndex", Kind::Integer, [speed] { return std::to_string(speed->ItemIndex()); },
         [speed](const std::string& text) { speed->SetItemIndex(ParseStoredInt(text)); }},
        {"chkAutoStartMonitor_Left", Kind::Integer, [autoStart] { return std::to_string(autoStart->Left()); },
         [autoStart](const std::string& text) {
             // Only the left edge is stored; the other bounds are passed back unchanged.
             autoStart->SetBounds(ParseStoredInt(text), autoStart->Top(), autoStart->Width(),
                                  autoStart->Height());
         }},
        check("chkAutoTerminate_Checked", c.chkAutoTerminate),
        check(kDeepScanOptionKey, c.chkDeepScanReg),
        check("chkDisableActiveX_Checked", c.chkDisableActiveX),
        check("chkEnableMonitor_Checked", c.chkEnableMonitor),
        {"Homepage_Text", Kind::String, [homepage] { return RenderStoredString(homepage->Caption()); },
         [homepage](const std::string& text) {
             if (homepage->Caption() != text) homepage->SetCaption(text);
         }},
        check("chkPopupBlocker_Checked", c.chkPopupBlocker),
    };
}

TSettings TOptions::Current() const {
    const TOptionControls& c = controls_;
    TSettings s;
    s.AutoStartMonitor = c.chkAutoStartMonitor->Checked();
    s.MinimizeToTray = c.chkMinimize->Checked();
    s.QuarantineBeforeRemoval = c.chkQuarantine->Checked();
    s.SpeedIndex = c.comboSpeed->ItemIndex();
    s.AutoTerminate = c.chkAutoTerminate->Checked();
    s.DeepScanRegistry = c.chkDeepScanReg->Checked();
    s.DisableActiveX = c.chkDisableActiveX->Checked();
    s.HomepageGuard = c.chkEnableMonitor->Checked();
    s.Homepage = c.Homepage->Caption();
    s.PopupBlocker = c.chkPopupBlocker->Checked();
    return s;
}

void TOptions::LoadSettings() { storage_.Load(); }

bool TOptions::SaveSettings() {
    std::string failure;
    // Save can return false with an empty failure, when nothing was loaded before, and then no
    // message appears. It can also return true with nothing staged, when the file already holds
    // every value; SaveStatistics then starts from the file itself.
    settingsSaved_ = storage_.Save(failure);
    if (!failure.empty()) Application().ShowFailure(failure);
    settingsStaged_ = settingsSaved_ && storage_.Staged();
    return settingsSaved_;
}

// ---- statistics

void TOptions::LoadStatistics() {
    const TBigIniFile ini(storage_.FileName);
    Stats = ReadStatistics(ini, DecimalSeparator());
}

void TOptions::SaveStatistics() {
    const std::string& path = storage_.FileName;
    if (path.empty()) return;  // the window went before it knew its file
    const std::string staged = StagingPathOf(path);
    // The flag is cleared as it is read because the staged text can be taken only once: a second
    // call reads the file instead of an emptied string.
    const bool carrySettings = std::exchange(settingsStaged_, false);
    // The statistics writer reads what the settings' save left, as it
    // would read the file after an in-place write: the copy's text, kept
    // in memory, so a huge file is not read back.
    const std::string settings = carrySettings ? storage_.TakeStagedText() : std::string();
    TBigIniFile ini = carrySettings ? TBigIniFile::FromText(settings) : TBigIniFile(path);
    // An unreadable file is not overwritten.
    if (ini.ReadFailed()) return;
    // Three outcomes follow. Changed statistics write the combined text; unchanged statistics with
    // staged settings, say one box toggled, write the settings text alone; with neither, the file
    // is not touched.
    WriteStatistics(ini, Stats, DecimalSeparator());
    bool written = true;
    try {
        // Both stage over the copy, flush it and move it into place.
        if (ini.Modified())
            written = ReplaceFileContents(path, ini.Text());
        else if (carrySettings)
            written = ReplaceFileContents(path, settings);
    } catch (const Failure&) {
        // An exception ends in the same clean-up and warning as a replacement that returned false.
        written = false;
    }
    if (!written) {
        RemoveFile(staged);
        Application().MessageBox(owner_, IniWriteWarningText(path), "Warning",
                                 MB_OK | MB_ICONWARNING);
    }
}

// ---- Start with Windows

void TOptions::ReflectStartupEntry() {
    RegKey run;
    // A Run key that cannot be opened counts as not registered.
    const bool registered = run.Open(HKEY_CURRENT_USER, kRunKey) && run.HasValue(kRunValue);
    TCheckBox& box = *controls_.chkStartup;
    // BM_SETCHECK changes the mark without a click notification, so showing the state does not set
    // off chkStartupClick.
    if (box.Checked() != registered)
        SendMessageA(box.Handle(), BM_SETCHECK, registered ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TOptions::chkStartupClick() {
    RegKey run;
    if (!run.Create(HKEY_CURRENT_USER, kRunKey)) return;
    const bool registered = run.HasValue(kRunValue);
    if (controls_.chkStartup->Checked()) {
        // An entry that is there already is left as it is, wherever it points.
        if (!registered) run.SetString(kRunValue, ExecutablePath());
    } else if (registered) {
        run.DeleteValue(kRunValue);
    }
}

// ---- minimise to the tray

// The taskbar button is the application window's when there is one, else
// the main window's own.
namespace {
HWND TaskbarWindow(HWND mainForm) {
    return Application().Handle() ? Application().Handle() : mainForm;
}
}  // namespace

void TOptions::AppEvents1Minimize() {
    if (!controls_.chkMinimize->Checked()) {
        tray_.Hide();
        return;
    }
    // The icon appears before the taskbar button goes, so the user keeps a way back to the window.
    tray_.Show();
    ShowWindow(TaskbarWindow(owner_), SW_HIDE);
}

void TOptions::AppEvents1Restore() {
    if (tray_.Visible()) ShowWindow(TaskbarWindow(owner_), SW_SHOWNORMAL);
}

void TOptions::RxTrayIcon1Click() {
    tray_.Hide();
    if (Application().Handle()) {
        Application().Restore();
        return;
    }
    // Without an application window it was the main window itself that was hidden, and SW_RESTORE
    // both shows it and undoes the minimising.
    ShowWindow(owner_, SW_RESTORE);
    SetForegroundWindow(owner_);
}

}  // namespace tw
