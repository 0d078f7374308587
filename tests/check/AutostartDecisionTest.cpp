// What the autostart guard removes, asks about and takes as known, for
// one look at the Run keys against what it knew, the baseline and the
// program's own entry.
#include "check/AutostartDecision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tw::TCheckEntry;
using tw::TCheckVerdict;

// Both RunValue and kOwn build on this path, so the program's own entry and the values under test
// name the same key.
const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Builds a value of the user's Run key as a look at the registry would list it. The entry can be
// fixed unless the caller passes another fix, which the listedOnly case depends on.
TCheckEntry RunValue(const std::string& name, const std::string& data,
                     TCheckVerdict verdict = TCheckVerdict::None, tw::TCheckFix fix = tw::TCheckFix::Remove) {
    TCheckEntry e;
    e.group = tw::TCheckGroup::Run;
    e.placeKind = tw::TCheckPlaceKind::Value;
    e.rootName = "HKEY_CURRENT_USER";
    e.keyPath = kRun;
    e.valueName = name;
    e.name = name;
    e.data = data;
    // The data in these tests is a bare path without arguments, so it serves as the started file
    // too.
    e.target.file = data;
    e.verdict = verdict;
    e.fix = fix;
    return e;
}

// Joins the value names with commas in the order of the list, so the expected strings check order
// as well: App then Pest gives "App,Pest", and an empty list gives "". Data is not shown.
std::string Names(const std::vector<TCheckEntry>& entries) {
    std::string out;
    for (const TCheckEntry& e : entries) out += (out.empty() ? "" : ",") + e.valueName;
    return out;
}

// The inputs are what the guard knew, what it sees now and the entries whose question is still
// open; the last three strings are the expected lists as Names writes them. An entry may be in
// none of the three, as when its question is already up.
struct Case {
    const char* name;
    std::vector<TCheckEntry> known, now;
    const char* baseline;  // the baseline file's text; null: none
    bool protectionOn;
    std::vector<TCheckEntry> asking;
    const char* remove;
    const char* ask;
    const char* settled;
};

// An own entry is a place together with the file expected there. The own case below spells that
// file in other letter case and must still match, while ownElsewhere has the right place and the
// wrong file.
const std::vector<tw::TOwnEntry> kOwn = {
    {std::string("HKEY_CURRENT_USER\\") + kRun + "\\Tarnwick", "C:\\Program Files\\Tarnwick\\Tarnwick.exe"}};

// Writes the entry as one line of the baseline file: group, place and fingerprint with tabs
// between. The group is fixed text, so this suits Run entries alone.
std::string BaselineOf(const TCheckEntry& e) {
    return "Run\t" + tw::CheckEntryPlace(e) + "\t" + tw::CheckEntryFingerprint(e) + "\r\n";
}

TEST(AutostartDecision, Table) {
    const TCheckEntry app = RunValue("App", "C:\\App\\app.exe");
    const TCheckEntry appMoved = RunValue("App", "C:\\Elsewhere\\app.exe");
    const TCheckEntry pest = RunValue("Pest", "C:\\Pest\\pest.exe", TCheckVerdict::KnownPest);
    const TCheckEntry own = RunValue("Tarnwick", "c:\\program files\\tarnwick\\TARNWICK.EXE");
    const TCheckEntry ownElsewhere = RunValue("Tarnwick", "C:\\Pest\\pest.exe");
    const TCheckEntry listedOnly = RunValue("Listed", "C:\\x.exe", TCheckVerdict::None, tw::TCheckFix::None);
    // The cases keep bare pointers into this string and the next, so both must live as long as the
    // table.
    const std::string appBaseline = BaselineOf(app);
    // A baseline that exists but holds no entry, which is not the same input as a null baseline.
    const std::string emptyBaseline = "; header only\r\n";
    const Case cases[] = {
        {"nothing changed", {app}, {app}, nullptr, false, {}, "", "", "App"},
        {"a new value is asked about", {app}, {app, RunValue("New", "C:\\n.exe")}, nullptr, false, {}, "", "New", "App"},
        {"other data at a known place is asked about", {app}, {appMoved}, nullptr, false, {}, "", "App", ""},
        {"a place differing only in case is the same place",
         {app}, {RunValue("APP", "C:\\App\\app.exe")}, nullptr, false, {}, "", "", "APP"},
        {"a known pest with the protection on is removed", {app}, {app, pest}, nullptr, true, {}, "Pest", "", "App"},
        {"a known pest with the protection off is asked about", {}, {pest}, nullptr, false, {}, "", "Pest", ""},
        {"a known pest there at the start is left to the check", {pest}, {pest}, nullptr, true, {}, "", "", "Pest"},
        {"the program's own value is never asked about", {}, {own}, nullptr, false, {}, "", "", "Tarnwick"},
        // Its name alone does not make it ours: something else may write it.
        {"another program in the program's own value is asked about",
         {}, {ownElsewhere}, nullptr, false, {}, "", "Tarnwick", ""},
        {"an entry that cannot be fixed is only known", {}, {listedOnly}, nullptr, true, {}, "", "", "Listed"},
        {"an entry whose question is up is left to it", {}, {app}, nullptr, false, {app}, "", "", ""},
        {"with a baseline, what it holds is not asked about",
         {}, {app}, appBaseline.c_str(), false, {}, "", "", "App"},
        {"with a baseline, what it lacks is asked about once known is empty",
         {}, {app}, emptyBaseline.c_str(), false, {}, "", "App", ""},
        {"with a baseline, what the guard knows already is not asked about again",
         {app}, {app}, emptyBaseline.c_str(), false, {}, "", "", "App"},
        {"with a baseline, a change from it is asked about", {}, {appMoved}, appBaseline.c_str(), false, {}, "", "App", ""},
    };
    for (const Case& c : cases) {
        tw::TCheckBaseline baseline;
        if (c.baseline) baseline.Parse(c.baseline);
        // With App known and the pest new while the protection is on, App is settled and Pest
        // removed. Had the pest been known already, it would be settled too, protection or not.
        const tw::TAutostartDecision d =
            tw::DecideAutostartChanges(c.known, c.now, c.baseline ? &baseline : nullptr, kOwn, c.protectionOn, c.asking);
        EXPECT_EQ(Names(d.remove), c.remove) << c.name;
        EXPECT_EQ(Names(d.ask), c.ask) << c.name;
        // In these cases a value that is asked about or removed is not settled as well, so the
        // guard does not take it as known from this look.
        EXPECT_EQ(Names(d.settled), c.settled) << c.name;
    }
}

}  // namespace
