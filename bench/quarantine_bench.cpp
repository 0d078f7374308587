// Prints what a large quarantine and a huge settings file cost the real
// program, started as a user starts it (ProgramRun): the start-up with a
// Quarantine.ini of 10,000 records and their held files against the
// start-up with no quarantine, and the close with a settings file of
// millions of keys against the close with the file the program writes.
// The two of each pair run in turns, so both meet the same machine; each
// pair gives a difference and a ratio. Windows only; scripts/bench.sh runs
// it under Wine.
#include "LargeDatabase.h"
#include "ProgramRun.h"
#include "base/FileIo.h"
#include "base/Text.h"
#include "win/ProgramDir.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using twbench::ProgramRun;

// Held objects named as the pests a scan reports are: program files and
// libraries under plausible names, cookie files, and some names the
// database holds (those are checked against their checksums at start-up,
// the costly kind). Most held names are not in the database: signatures
// leave it, and cookies are never looked up by name.
std::vector<std::pair<std::string, bool>> HeldNames(int count, const std::vector<std::string>& databaseNames,
                                                    std::mt19937& rng) {
    static const char* const stems[] = {"searchbar", "winupdt", "svchost32", "bonzibud", "adbreak", "toolbar",
                                        "hotbar", "cashback", "dialer", "spyguard", "popmenu", "ieplugin",
                                        "netpal", "webhancer", "lop", "msbb", "wintools", "mssvc"};
    static const char* const extensions[] = {".exe", ".dll", ".ocx", ".exe", ".dll", ".sys", ".bho"};
    static const char* const trackers[] = {"ads", "doubleclick", "atdmt", "tracking", "counter", "mediaplex"};
    std::vector<std::pair<std::string, bool>> names;
    std::set<std::string> seen;
    while (static_cast<int>(names.size()) < count) {
        const unsigned pick = rng() % 100;
        std::string name;
        bool known = false;
        if (pick < 10) {
            name = databaseNames[rng() % databaseNames.size()];
            known = true;
        } else if (pick < 35) {
            name = std::string("user@") + trackers[rng() % 6] + "." + std::to_string(rng() % 1000) + "[" +
                   std::to_string(1 + rng() % 3) + "].txt";
        } else {
            name = std::string(stems[rng() % 18]) + std::to_string(rng() % 100000) + extensions[rng() % 7];
        }
        if (seen.insert(tw::UpperCaseAscii(name)).second) names.emplace_back(name, known);
    }
    return names;
}

// Quarantine.ini and the Quarantine folder of a program folder.
void MakeQuarantine(const std::string& folder, const std::vector<std::pair<std::string, bool>>& names,
                    std::mt19937& rng) {
    static const char* const sources[] = {"C:\\WINDOWS\\system32", "C:\\WINDOWS",
                                          "C:\\Program Files\\Common Files\\Toolbar",
                                          "C:\\Documents and Settings\\user\\Cookies"};
    const std::string held = folder + "Quarantine\\";
    CreateDirectoryA(held.c_str(), nullptr);
    std::string index = "[Files]\r\n";
    for (const auto& [name, known] : names) {
        index += name + "=" + sources[name.find('@') != std::string::npos ? 3 : rng() % 3] + "\r\n";
        // A program file the database names is read whole for its checksum.
        const size_t size = known ? 8192 + rng() % 57344 : 512 + rng() % 3584;
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        tw::WriteFileBytes(held + name, bytes);
    }
    tw::WriteFileBytes(folder + "Quarantine.ini", index + "\r\n");
}

// A settings file of `keys` keys besides the program's own: the bulk in
// [General] and [Settings], the sections the program reads and writes,
// and in one of its own. settings is the program's own [Settings], or
// empty as before the first save.
std::string HugeSettings(const std::string& settings, int keys) {
    std::string text;
    text.reserve(static_cast<size_t>(keys) * 14 + settings.size() + 200);
    text += "[General]\r\nTotalScans=3\r\nObjectsRemoved=0\r\nObjectsQuarantined=0\r\nLastScan=-1\r\n";
    char line[40];
    for (int i = 0; i < keys; ++i) {
        if (i == keys / 3) text += settings.empty() ? "\r\n[Settings]\r\n" : "\r\n" + settings;
        if (i == 2 * keys / 3) text += "\r\n[Plugin]\r\n";
        text.append(line, static_cast<size_t>(std::snprintf(line, sizeof line, "k%07d=%d\r\n", i, i % 997)));
    }
    return text;
}

// The [Settings] section of a settings file, header and lines.
std::string SettingsSection(const std::string& text) {
    const size_t from = text.find("[Settings]");
    if (from == std::string::npos) return {};
    const size_t to = text.find("\r\n[", from);
    std::string section = text.substr(from, to == std::string::npos ? std::string::npos : to - from + 2);
    while (section.size() >= 4 && section.compare(section.size() - 4, 4, "\r\n\r\n") == 0) section.resize(section.size() - 2);
    return section;
}

struct Pairs {
    std::vector<double> first, second, difference, ratio;
    void Add(double a, double b) {
        first.push_back(a);
        second.push_back(b);
        difference.push_back(b - a);
        ratio.push_back(a > 0 ? b / a : 0);
    }
};

void PrintRow(const char* label, const std::vector<double>& values, const char* unit) {
    const twbench::Spread s = twbench::SpreadOf(values);
    if (unit[0] == 'x')
        std::printf("  %-34s %9.2f %9.2f %9.2f  x\n", label, s.min, s.median, s.max);
    else
        std::printf("  %-34s %9.0f %9.0f %9.0f  %s\n", label, s.min, s.median, s.max, unit);
}

void PrintPairs(const char* title, const char* a, const char* b, const Pairs& p) {
    std::printf("%s (%zu pairs)                 min    median       max\n", title, p.first.size());
    PrintRow(a, p.first, "ms");
    PrintRow(b, p.second, "ms");
    PrintRow("difference", p.difference, "ms");
    PrintRow("ratio", p.ratio, "x");
}

bool Copy(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0; }

}  // namespace

int main(int argc, char** argv) {
    std::string work = argc > 1 ? argv[1] : ".";
    if (work.back() != '\\' && work.back() != '/') work += '\\';
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const int heldCount = 10000, settingsKeys = 5000000;
    const std::string bin = tw::ProgramDirectoryOfExe();
    std::mt19937 rng(2024);

    // Both start with the large database, so the held names it knows are
    // checked as they would be.
    const std::string none = work + "quarantine-none\\", held = work + "quarantine-held\\";
    twbench::MakeProgramFolder(none, bin);
    twbench::MakeProgramFolder(held, bin);
    std::vector<std::string> databaseNames;
    const std::string plain =
        twbench::MakeDatabaseText(twbench::kFiles, twbench::kRegistry, twbench::kCookies, databaseNames);
    twbench::WriteDatabase(none + "Reference.dat", plain);
    Copy(none + "Reference.dat", held + "Reference.dat");
    MakeQuarantine(held, HeldNames(heldCount, databaseNames, rng), rng);

    // One start of each first that is not counted: the system's own
    // first-start work is no part of the figures.
    ProgramRun a, b;
    bool ok = twbench::RunProgram(none, a) && twbench::RunProgram(held, b);
    Pairs startup;
    for (int r = 0; ok && r < rounds; ++r) {
        ok = twbench::RunProgram(none, a) && twbench::RunProgram(held, b);
        if (ok) startup.Add(a.WithoutSplash(), b.WithoutSplash());
    }
    if (!ok) {
        std::printf("the program did not reach its update question, or did not end when closed\n");
        return 1;
    }
    PrintPairs("start-up to the update question, without the splash", "no quarantine",
               "10,000 held objects", startup);

    // The settings file the program wrote on its last close, and the same
    // with five million keys more; then the same huge file before the
    // program ever saved its options, when every one of them is written.
    const std::string small = work + "settings-small\\", huge = work + "settings-huge\\";
    for (const std::string& f : {small, huge}) {
        twbench::MakeProgramFolder(f, bin);
        Copy(bin + "Reference.dat", f + "Reference.dat");
    }
    if (!twbench::RunProgram(small, a)) return 1;
    const std::string written = tw::ReadFileBytes(small + "Tarnwick.ini");
    const std::string smallMaster = work + "small.ini", hugeMaster = work + "huge.ini", unsaved = work + "unsaved.ini";
    tw::WriteFileBytes(smallMaster, written);
    const std::string settings = SettingsSection(written);
    tw::WriteFileBytes(hugeMaster, HugeSettings(settings, settingsKeys));
    tw::WriteFileBytes(unsaved, HugeSettings("", settingsKeys));
    std::printf("\nsettings file: %zu bytes as written; %zu bytes with %d keys more\n", written.size(),
                static_cast<size_t>(tw::FileSizeOf(hugeMaster)), settingsKeys);

    const DWORD exitWait = 180000;
    for (const auto& [title, master] : {std::pair<const char*, std::string>{"options saved before", hugeMaster},
                                        {"options never saved", unsaved}}) {
        Pairs close, start;
        for (int r = 0; ok && r < rounds; ++r) {
            ok = Copy(smallMaster, small + "Tarnwick.ini") && twbench::RunProgram(small, a, exitWait) &&
                 Copy(master, huge + "Tarnwick.ini") && twbench::RunProgram(huge, b, exitWait);
            if (ok) {
                close.Add(a.toExit, b.toExit);
                start.Add(a.WithoutSplash(), b.WithoutSplash());
            }
        }
        if (!ok) {
            std::printf("the program did not end within %lu s of its close\n", exitWait / 1000);
            return 1;
        }
        std::printf("\n%s:\n", title);
        PrintPairs("close to the end of the process", "settings as written", "5,000,000 keys more", close);
        PrintPairs("start-up to the update question, without the splash", "settings as written",
                   "5,000,000 keys more", start);
    }
    return 0;
}
