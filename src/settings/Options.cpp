#include "settings/Options.h"

#include "app/MainForm.h"
#include "base/Locale.h"
#include "ini/BigIniFile.h"
#include "settings/StoredValues.h"
#include "ui/Application.h"
#include "win/ProgramDir.h"
#include "win/RegKey.h"

#include <windows.h>


namespace tw {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunValue[] = "Tarnwick";

void TOptions::Setup(const std::string& iniPath) {
    storage_.FileName = iniPath;
    tray_.Setup(form_.Handle(), Application().Icon, "Tarnwall");
    tray_.OnClick = [this] { RxTrayIcon1Click(); };
    if (Application().MainForm == form_.Handle()) {
        Application().OnMinimize = [this] { AppEvents1Minimize(); };
        Application().OnRestore = [this] { AppEvents1Restore(); };
    }
    DefineStoredProperties();
}

void TOptions::DefineStoredProperties() {
    using Kind = TFormStorage::Kind;
    auto check = [](const char* key, TCheckBox* box) {
        return TFormStorage::Property{
            key, Kind::Boolean, [box] { return RenderBool(box->Checked()); },
            [box](const std::string& text) {
                if (const auto value = ParseStoredBool(text)) box->SetChecked(*value);
            }};
    };
    TSettingsPage& settings = *form_.SettingsPage;
    THijackPage& hijack = *form_.HijackPage;
    TComboBox* speed = settings.comboSpeed;
    TCheckBox* autoStart = settings.chkAutoStartMonitor;
    TEdit* homepage = hijack.Homepage;
    storage_.Properties = {
        check("chkAutoStartMonitor_Checked", settings.chkAutoStartMonitor),
        check("chkMinimize_Checked", settings.chkMinimize),
        check("chkQuarantine_Checked", settings.chkQuarantine),
        {"comboSpeed_ItemIndex", Kind::Integer, [speed] { return std::to_string(speed->ItemIndex()); },
         [speed](const std::string& text) { speed->SetItemIndex(ParseStoredInt(text)); }},
        {"chkAutoStartMonitor_Left", Kind::Integer, [autoStart] { return std::to_string(autoStart->Left()); },
         [autoStart](const std::string& text) {
             autoStart->SetBounds(ParseStoredInt(text), autoStart->Top(), autoStart->Width(),
                                  autoStart->Height());
         }},
        check("chkAutoTerminate_Checked", settings.chkAutoTerminate),
        check("chkDeepScanReg_Checked", settings.chkDeepScanReg),
        check("chkDisableActiveX_Checked", hijack.chkDisableActiveX),
        check("chkEnableMonitor_Checked", hijack.chkEnableMonitor),
        {"Homepage_Text", Kind::String, [homepage] { return RenderStoredString(homepage->Caption()); },
         [homepage](const std::string& text) {
             if (homepage->Caption() != text) homepage->SetCaption(text);
         }},
        check("chkPopupBlocker_Checked", hijack.chkPopupBlocker),
    };
}

void TOptions::LoadSettings() { storage_.Load(); }

bool TOptions::SaveSettings() {
    settingsSaved_ = storage_.Save();
    return settingsSaved_;
}

// ---- statistics

void TOptions::LoadStatistics() {
    const TBigIniFile ini(storage_.FileName);
    Stats = ReadStatistics(ini, DecimalSeparator());
    // The counters show what was read even when LastScan could not be.
    ShowStatistics();
}

void TOptions::ShowStatistics() {
    TStatusPage& page = *form_.StatusPage;
    page.lblTotalScans->SetCaption(FormatCount(Stats.TotalScans));
    page.lblObjectsRemoved->SetCaption(FormatCount(Stats.ObjectsRemoved));
    page.lblObjectsQuarantined->SetCaption(FormatCount(Stats.ObjectsQuarantined));
    page.lblLastSystemScan->SetCaption(Stats.HasLastScan() ? FormatDateTime(Stats.LastScan) : "Never");
}

void TOptions::SaveStatistics() {
    TBigIniFile ini(storage_.FileName);
    if (ini.ReadFailed()) return;  // an unreadable file is not overwritten
    WriteStatistics(ini, Stats, DecimalSeparator());
    if (!ini.UpdateFile())
        Application().MessageBox(form_.Handle(), IniWriteWarningText(storage_.FileName), "Warning",
                                 MB_OK | MB_ICONWARNING);
}

// ---- Start with Windows

void TOptions::ReflectStartupEntry() {
    RegKey run;
    const bool registered = run.Open(HKEY_CURRENT_USER, kRunKey) && run.HasValue(kRunValue);
    TCheckBox& box = *form_.SettingsPage->chkStartup;
    if (box.Checked() != registered)
        SendMessageA(box.Handle(), BM_SETCHECK, registered ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TOptions::chkStartupClick() {
    RegKey run;
    if (!run.Create(HKEY_CURRENT_USER, kRunKey)) return;
    const bool registered = run.HasValue(kRunValue);
    if (form_.SettingsPage->chkStartup->Checked()) {
        // An entry that is there already is left as it is, wherever it points.
        if (registered) return;
        const std::string path = ExecutablePath();
        RegSetValueExA(run.get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1));
    } else if (registered) {
        RegDeleteValueA(run.get(), kRunValue);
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
    if (!form_.SettingsPage->chkMinimize->Checked()) {
        tray_.Hide();
        return;
    }
    tray_.Show();
    ShowWindow(TaskbarWindow(form_.Handle()), SW_HIDE);
}

void TOptions::AppEvents1Restore() {
    if (tray_.Visible()) ShowWindow(TaskbarWindow(form_.Handle()), SW_SHOWNORMAL);
}

void TOptions::RxTrayIcon1Click() {
    tray_.Hide();
    if (Application().Handle()) {
        Application().Restore();
        return;
    }
    ShowWindow(form_.Handle(), SW_RESTORE);
    SetForegroundWindow(form_.Handle());
}

}  // namespace tw
