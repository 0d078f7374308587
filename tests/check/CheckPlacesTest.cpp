// The one list of the places the system check fixes and Restore writes
// back into: what lies in it and, as much, what lies just outside.
#include "engine/KeyPlaces.h"

#include <gtest/gtest.h>

namespace {

// Holds the list of places against rows that lie in it and rows one step outside. Values are
// looked up by root, key and value name through CheckValuePlace, which gives the place or null.
// Whole keys are looked up by one joined path through IsCheckKeyPlace. The tests only ask
// questions and write nothing to the registry, so the rows may stand in any order.
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(CheckPlaces, ValuesOnlyInTheChecksPlacesByTheirNames) {
    struct Case {
        const char* name;
        const char* root;
        std::string key;
        const char* value;
        bool in;
        // Whether the value may only be set back, not deleted. It is compared only when a place
        // was found, so in rows with in false it has no effect.
        bool resetOnly;
    };
    const std::string services = "SYSTEM\\CurrentControlSet\\Services";
    const std::string components = "Software\\Microsoft\\Active Setup\\Installed Components";
    const std::string winlogon = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
    // Key paths match without regard to letter case, but the root's name must be spelled exactly,
    // as the row with hkey_current_user shows. Under Services exactly one name may follow: \pest
    // is in, while the key itself, \pest\Parameters and \.. are out. Within a listed key the
    // value's name decides too, so Start is in and ImagePath is not.
    const Case cases[] = {
        {"a Run value of the user's", "HKEY_CURRENT_USER", kRun, "anything", true, false},
        {"the Run key's default value", "HKEY_LOCAL_MACHINE", kRun, "", true, false},
        {"letter case aside", "HKEY_LOCAL_MACHINE", "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN", "x", true, false},
        {"a key below Run", "HKEY_CURRENT_USER", std::string(kRun) + "\\below", "x", false, false},
        {"the Run key of another root", "HKEY_USERS", kRun, "x", false, false},
        {"a root's name in other letters", "hkey_current_user", kRun, "x", false, false},
        {"the log-on's shell", "HKEY_LOCAL_MACHINE", winlogon, "Shell", true, true},
        {"another log-on value", "HKEY_LOCAL_MACHINE", winlogon, "System", false, false},
        {"a debugger for a program", "HKEY_LOCAL_MACHINE",
         "Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\x.exe", "Debugger", false,
         false},
        {"a service's Start", "HKEY_LOCAL_MACHINE", services + "\\pest", "Start", true, true},
        {"a service's image", "HKEY_LOCAL_MACHINE", services + "\\pest", "ImagePath", false, false},
        {"the services key itself", "HKEY_LOCAL_MACHINE", services, "Start", false, false},
        {"a key below a service", "HKEY_LOCAL_MACHINE", services + "\\pest\\Parameters", "Start", false, false},
        {"a way out through ..", "HKEY_LOCAL_MACHINE", services + "\\..", "Start", false, false},
        {"a component's StubPath", "HKEY_LOCAL_MACHINE", components + "\\{X}", "StubPath", true, false},
        {"the proxy server", "HKEY_CURRENT_USER", "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
         "ProxyServer", true, false},
        {"whether the proxy is on", "HKEY_CURRENT_USER",
         "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "ProxyEnable", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tw::TCheckPlace* place = tw::CheckValuePlace(c.root, c.key, c.value);
        EXPECT_EQ(place != nullptr, c.in);
        // The guard keeps a row that wrongly finds no place from reading through null; the line
        // before has already reported it.
        if (place) {
            EXPECT_EQ(place->resetOnly, c.resetOnly);
        }
    }
}

TEST(CheckPlaces, KeysOnlyBelowTheChecksPlaces) {
    const std::string bho =
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
    const std::string domains =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains";
    struct Case {
        const char* name;
        std::string path;
        bool in;
    };
    // How deep a key may lie depends on the place. A helper object is one name below its key, and
    // a name ending in nothing does not count. Domains take one or two names, so example.com\www
    // is in and example.com\www\more is out.
    const Case cases[] = {
        {"a browser helper object", bho + "\\{X}", true},
        {"the helper objects' key itself", bho, false},
        {"a key within a helper object", bho + "\\{X}\\below", false},
        {"an empty name", bho + "\\", false},
        {"a domain", domains + "\\example.com", true},
        {"a name within a domain", domains + "\\example.com\\www", true},
        {"deeper than a name within a domain", domains + "\\example.com\\www\\more", false},
        {"a protocol handler", "HKEY_CLASSES_ROOT\\PROTOCOLS\\Handler\\pest", true},
        {"a Run key", std::string("HKEY_CURRENT_USER\\") + kRun, false},
        {"a class registration, which the scan takes", "HKEY_CLASSES_ROOT\\CLSID\\{X}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tw::IsCheckKeyPlace(c.path), c.in);
    }
    // The same path that IsCheckKeyPlace has just turned down is accepted here: keys that may be
    // held are a wider set than those the check fixes.
    EXPECT_TRUE(tw::IsHeldKeyPlace("HKEY_CLASSES_ROOT\\CLSID\\{X}"));
}

}  // namespace
