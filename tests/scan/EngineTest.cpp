// The scan engine with no window, on real files, cookie files and registry
// keys under Wine: planted systems and the typed findings they give, with
// and without the user's exclusions, and the saved report's text.
#include "base/Locale.h"
#include "engine/Exclusions.h"
#include "engine/ScanEngine.h"
#include "engine/ScanReport.h"
#include "refdb/Lookup.h"
#include "sys/Handle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>

namespace twtest {
namespace {

constexpr char kKeyName[] = "{7D3F2A61-5C8B-4E09-A1F6-3B9C0D4E8A27}";
constexpr char kTestRoot[] = "Software\\TarnwickEngineTest";

// Records what the engine tells its host.
struct Recorder : tw::TScanEngineHost {
    std::vector<tw::ScanPhase> phases;
    std::vector<std::string> found;
    void ScanPhaseBegins(tw::ScanPhase phase) override { phases.push_back(phase); }
    void ScanFound(const tw::TFinding& f) override { found.push_back(tw::FindingWhere(f)); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two pests under one name: the bytes the user once excluded, and
        // the bytes that later took the name.
        WriteFile(dir.Path("bytesA"), "pest, first build");
        WriteFile(dir.Path("bytesB"), "pest, second build");
        md5A = tw::FileMd5(dir.Path("bytesA"));
        md5B = tw::FileMd5(dir.Path("bytesB"));
        tw::FillTables("[Files]\r\nTestPest.exe=Test pest\r\n[Checksums]\r\nTestPest.exe=" + md5A + " " + md5B +
                           "\r\n[OtherKill]\r\nTestPest.exe=Test pest\r\n[Cookies]\r\n"
                           "tarnwick-test-cookie=Test cookie\r\n[Registry]\r\n" +
                           std::string(kKeyName) + "=Test key\r\n",
                       db);
        CreateDirectoryA(dir.Path("Scanned").c_str(), nullptr);
        CreateDirectoryA(dir.Path("Cookies").c_str(), nullptr);
        CreateDirectoryA(dir.Path("Running").c_str(), nullptr);
    }

    // Every kind once: a running image, a cookie file, a file, a key.
    void PlantOneOfEach(const char* bytes = "bytesA") {
        CopyFileA(dir.Path(bytes).c_str(), dir.Path("Running\\TestPest.exe").c_str(), FALSE);
        CopyFileA(dir.Path(bytes).c_str(), dir.Path("Scanned\\TestPest.exe").c_str(), FALSE);
        WriteFile(dir.Path("Cookies\\user@pest.txt"), "id\ntarnwick-test-cookie\n");
        WriteFile(dir.Path("Cookies\\user@plain.txt"), "id\nnothing\n");
        WriteFile(dir.Path("Scanned\\plain.txt"), "nothing");
        ASSERT_TRUE(key.Add(std::string("CLSID\\") + kKeyName));
        ASSERT_TRUE(key.Add("CLSID\\{00000000-0000-0000-0000-000000000001}"));
    }

    std::vector<tw::TFinding> Scan(const tw::TExclusions& exclusions, Recorder& host) {
        const tw::TRecognizer recognizer(db, &exclusions);
        tw::TScanEngine engine(recognizer, dir.Dir(), host);
        const std::string image = dir.Path("Running\\TestPest.exe");
        engine.ListImages = [image] { return std::vector<tw::TRunningImage>{{image, {42}}}; };
        engine.Begin();
        engine.ScanProcesses();
        engine.ScanCookieFolder(dir.Path("Cookies"));
        engine.ScanFolders({dir.Path("Scanned")});
        engine.ScanRegistryKey(HKEY_CURRENT_USER, std::string(kTestRoot) + "\\CLSID");
        engine.End();
        counters = engine.Counters();
        return engine.Findings();
    }

    TempDir dir;
    TestKey key{HKEY_CURRENT_USER, kTestRoot};
    tw::ReferenceDatabase db;
    std::string md5A, md5B;
    tw::TScanCounters counters;
};

// The typed value of each kind, as it is born.
TEST_F(EngineTest, OneOfEachKindGivesItsTypedFinding) {
    PlantOneOfEach();
    Recorder host;
    const std::vector<tw::TFinding> f = Scan(tw::TExclusions(), host);
    ASSERT_EQ(f.size(), 4u);

    EXPECT_EQ(f[0].kind, tw::TFindingKind::Process);
    EXPECT_EQ(f[0].path, dir.Path("Running\\TestPest.exe"));
    EXPECT_EQ(f[0].matched, "TestPest.exe");
    EXPECT_EQ(f[0].checksum, md5A);
    EXPECT_EQ(f[0].description, "Test pest");
    EXPECT_EQ(f[0].processIds, std::vector<uint32_t>{42});

    EXPECT_EQ(f[1].kind, tw::TFindingKind::Cookie);
    EXPECT_EQ(f[1].path, dir.Path("Cookies\\user@pest.txt"));
    EXPECT_EQ(f[1].matched, "tarnwick-test-cookie");
    EXPECT_EQ(f[1].checksum, tw::FileMd5(dir.Path("Cookies\\user@pest.txt")));
    EXPECT_EQ(f[1].description, "Test cookie");

    EXPECT_EQ(f[2].kind, tw::TFindingKind::File);
    EXPECT_EQ(f[2].path, dir.Path("Scanned\\TestPest.exe"));
    EXPECT_EQ(f[2].checksum, md5A);
    EXPECT_EQ(f[2].description, "Test pest");
    EXPECT_FALSE(f[2].unchecked);

    EXPECT_EQ(f[3].kind, tw::TFindingKind::RegistryKey);
    EXPECT_EQ(f[3].rootName, "HKEY_CURRENT_USER");
    EXPECT_EQ(f[3].keyPath, std::string(kTestRoot) + "\\CLSID\\" + kKeyName);
    EXPECT_EQ(f[3].matched, kKeyName);
    EXPECT_EQ(f[3].checksum, "");
    EXPECT_EQ(f[3].description, "Test key");

    EXPECT_EQ(counters.ObjectsRecognized, 4);
    EXPECT_EQ(counters.ProcessesIdentified, 1);
    EXPECT_EQ(counters.FilesIdentified, 2);  // the file and the cookie
    EXPECT_EQ(counters.RegistryKeysIdentified, 1);
    EXPECT_EQ(counters.ObjectsScanned, 2 + 2 + 2);  // cookie files, files, keys
    EXPECT_EQ(host.found.size(), 4u);
    EXPECT_EQ(host.phases, (std::vector<tw::ScanPhase>{tw::ScanPhase::Processes, tw::ScanPhase::Files,
                                                      tw::ScanPhase::End}));
}

// Planted systems against the user's exclusions: what stays found.
TEST_F(EngineTest, ExclusionsHideExactlyWhatTheUserSaw) {
    struct Case {
        const char* name;
        const char* planted;  // the bytes on disk now; nullptr: a clean system
        bool excludeAll;      // every finding of bytesA excluded
        std::vector<tw::TFindingKind> expected;
    };
    using K = tw::TFindingKind;
    const Case cases[] = {
        {"clean system", nullptr, false, {}},
        {"one of each kind", "bytesA", false, {K::Process, K::Cookie, K::File, K::RegistryKey}},
        {"all excluded", "bytesA", true, {}},
        // The cookie file and the key are unchanged; the image and the file
        // took the excluded names with other bytes.
        {"pest renamed onto excluded names", "bytesB", true, {K::Process, K::File}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        tw::TExclusions exclusions(fresh.Path(tw::kExclusionsFileName));
        if (c.excludeAll) {
            PlantOneOfEach("bytesA");
            Recorder seen;
            for (const tw::TFinding& f : Scan(tw::TExclusions(), seen)) ASSERT_TRUE(exclusions.Add(f));
            ASSERT_TRUE(exclusions.Save());
            exclusions.Load();  // what the next run reads
            ASSERT_EQ(exclusions.Items().size(), 4u);
        }
        if (c.planted) {
            PlantOneOfEach(c.planted);
        } else {
            key.Add();
        }
        Recorder host;
        std::vector<K> kinds;
        for (const tw::TFinding& f : Scan(exclusions, host)) kinds.push_back(f.kind);
        EXPECT_EQ(kinds, c.expected);
        for (const char* name : {"Running\\TestPest.exe", "Scanned\\TestPest.exe", "Cookies\\user@pest.txt"})
            DeleteFileA(dir.Path(name).c_str());
        SHDeleteKeyA(HKEY_CURRENT_USER, kTestRoot);
    }
}

// The file is input: what does not read as an exclusion is skipped, and a
// key name with a line break is refused rather than written as two lines.
TEST(ExclusionsFile, ReadsOnlyWhatItWrites) {
    tw::TExclusions list;
    list.Parse(
        "; comment\r\n"
        "File\tC:\\A\\TestPest.exe\t0123456789abcdef0123456789abcdef\r\n"
        "File\tC:\\B\\x.exe\tnot-a-checksum\r\n"
        "Virus\tC:\\C\\x.exe\t\r\n"
        "RegistryKey\tHKEY_CURRENT_USER\\K\t0123456789abcdef0123456789abcdef\r\n"
        "RegistryKey\tHKEY_CURRENT_USER\\Key\twith\ttabs\t\n"
        "Cookie\t\t\r\n"
        "no tabs at all\n");
    ASSERT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(list.Items()[0].where, "C:\\A\\TestPest.exe");
    EXPECT_EQ(list.Items()[1].where, "HKEY_CURRENT_USER\\Key\twith\ttabs");

    tw::TExclusions again;
    again.Parse(list.Render());
    ASSERT_EQ(again.Items().size(), 2u);
    EXPECT_EQ(again.Items()[1].where, list.Items()[1].where);

    tw::TFinding key;
    key.kind = tw::TFindingKind::RegistryKey;
    key.rootName = "HKEY_CURRENT_USER";
    key.keyPath = "Software\\two\r\nlines";
    EXPECT_FALSE(list.Add(key));
    tw::TFinding file;
    file.path = "c:\\a\\testpest.EXE";  // Windows names ignore case
    file.checksum = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(list.Covers(file));
}

// The saved report: a line per finding, one line whatever a name holds,
// CR LF throughout.
TEST(ScanReportText, HeadingThenOneLinePerFinding) {
    tw::TReportHeading heading;
    heading.when = "12/15/2026 10:00:00 PM";
    heading.programVersion = "4.0";
    heading.databaseDate = "12/1/2026";
    heading.signatureCount = 1234;
    heading.databaseVersion = tw::ReadDatabaseVersion("[Version]\nNumber=2026110100\nReleased=2026-11-01\n");
    heading.ageWarning = tw::AgeWarning(heading.databaseVersion, tw::EncodeDateTime({2026, 12, 15, 22, 0, 0, 0}));
    heading.request.kind = tw::ScanKind::Complete;
    heading.objectsScanned = 99;
    tw::TFinding file;
    file.path = "C:\\Temp\\TestPest.exe";
    file.description = "Test pest";
    tw::TFinding key;
    key.kind = tw::TFindingKind::RegistryKey;
    key.rootName = "HKEY_CURRENT_USER";
    key.keyPath = "Software\\odd\nname";
    key.description = "Test key";
    const std::string text = tw::RenderScanReport(heading, {file, key}, {tw::TFate::Quarantined});
    EXPECT_EQ(text,
              "Tarnwick scan report\r\n"
              "Date: 12/15/2026 10:00:00 PM\r\n"
              "Program version: 4.0\r\n"
              "Database: 12/1/2026, 1,234 signatures\r\n"
              "Database version: 2026110100, released " + tw::ReleaseDateText({2026, 11, 1}) + "\r\n"
              "The database is 44 days old. Please update.\r\n"
              "Scan: complete system check, registry\r\n"
              "Objects scanned: 99\r\n"
              "Found: 2 (processes 0, files 1, cookies 0, registry keys 1)\r\n"
              "\r\n"
              "File | C:\\Temp\\TestPest.exe | Test pest | moved into quarantine\r\n"
              "Registry key | HKEY_CURRENT_USER\\Software\\odd?name | Test key | found, not repaired\r\n");
}

// A complete scan walks Program Files and then the drive it lies on; the
// drive's walk does not enter the folder walked already, so each file
// there is handed to the check, and read, once.
TEST_F(EngineTest, AFolderWalkedOnItsOwnIsNotWalkedAgainBelowTheNext) {
    CreateDirectoryA(dir.Path("Scanned\\Programs").c_str(), nullptr);
    CopyFileA(dir.Path("bytesA").c_str(), dir.Path("Scanned\\Programs\\TestPest.exe").c_str(), FALSE);
    CopyFileA(dir.Path("bytesA").c_str(), dir.Path("Scanned\\TestPest.exe").c_str(), FALSE);
    WriteFile(dir.Path("Scanned\\Programs\\plain.txt"), "nothing");
    Recorder host;
    const tw::TRecognizer recognizer(db, nullptr);
    tw::TScanEngine engine(recognizer, dir.Dir(), host);
    engine.Begin();
    engine.ScanFolders({dir.Path("SCANNED\\programs\\"), dir.Path("Scanned")});
    EXPECT_EQ(host.found, (std::vector<std::string>{dir.Path("SCANNED\\programs\\TestPest.exe"),
                                                   dir.Path("Scanned\\TestPest.exe")}))
        << "the folder walked first comes first";
    EXPECT_EQ(engine.Counters().FilesWalked, 3);
    EXPECT_EQ(engine.Counters().FilesRead, 2);

    // The next scan walks the folder again as part of its parent.
    engine.Begin();
    engine.ScanFolders({dir.Path("Scanned")});
    EXPECT_EQ(engine.Counters().FilesWalked, 3);
    EXPECT_EQ(engine.Counters().FilesRead, 2);
}

// The threads of this process now.
size_t ThreadsOfThisProcess() {
    const tw::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    size_t n = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    return n;
}

// A folder of many files with known names, more than the reads behind the
// walk hold at once: the listed pest, other bytes under a pest's name, a
// file another program holds open without sharing (known by name, not
// readable: an unchecked finding), the pest with the system attribute
// (not reported), and files of no known name between them.
class ManyFilesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::string files = "[Files]\r\n", sums = "[Checksums]\r\n";
        for (int i = 0; i < kNamed; ++i) {
            const std::string name = "pest" + std::to_string(i) + ".exe";
            files += name + "=Pest " + std::to_string(i) + "\r\n";
            sums += name + "=" + md5A + "\r\n";
        }
        tw::FillTables(files + sums, db);
        const std::string top = dir.Path("Many\\");
        CreateDirectoryA(top.c_str(), nullptr);
        for (int i = 0; i < kNamed; ++i) {
            const std::string folder = top + "f" + std::to_string(i / 10) + "\\";
            CreateDirectoryA(folder.c_str(), nullptr);
            const std::string path = folder + "pest" + std::to_string(i) + ".exe";
            CopyFileA(dir.Path(i % 5 == 1 ? "bytesB" : "bytesA").c_str(), path.c_str(), FALSE);
            WriteFile(folder + "plain" + std::to_string(i) + ".txt", "nothing");
            if (i % 5 == 2)
                locked.emplace_back(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (i % 5 == 3) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_SYSTEM);
        }
        for (const tw::UniqueHandle& h : locked) ASSERT_TRUE(h.valid());
    }
    void TearDown() override {
        locked.clear();
        for (int i = 3; i < kNamed; i += 5)
            SetFileAttributesA(dir.Path("Many\\f" + std::to_string(i / 10) + "\\pest" + std::to_string(i) + ".exe").c_str(),
                               FILE_ATTRIBUTE_NORMAL);
    }

    // What a check of each file in the walk's order finds, one file after
    // the other: the findings the scan must give, in its order.
    std::vector<std::string> OneAfterTheOther() const {
        const tw::TRecognizer recognizer(db, nullptr);
        std::vector<std::string> found;
        tw::TRecurseDir walker;
        walker.Directory = dir.Path("Many");
        walker.OnFileFound = [&](const std::string& path) {
            if (const std::optional<tw::TFinding> f = recognizer.File(path)) found.push_back(Shown(*f));
        };
        walker.Walk();
        return found;
    }
    static std::string Shown(const tw::TFinding& f) {
        return f.path + " " + f.checksum + (f.unchecked ? " unchecked" : "") + " " + std::string(f.description);
    }

    static constexpr int kNamed = 3 * static_cast<int>(tw::TContentChecks::kQueued);
    std::vector<tw::UniqueHandle> locked;
};

TEST_F(ManyFilesTest, TheReadsBehindTheWalkFindWhatOneAfterTheOtherFinds) {
    const std::vector<std::string> expected = OneAfterTheOther();
    ASSERT_EQ(expected.size(), static_cast<size_t>(3 * kNamed / 5));
    const tw::TRecognizer recognizer(db, nullptr);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Recorder host;
        tw::TScanEngine engine(recognizer, dir.Dir(), host);
        engine.Begin();
        engine.ScanFolders({dir.Path("Many")});
        std::vector<std::string> found;
        for (const tw::TFinding& f : engine.Findings()) found.push_back(Shown(f));
        EXPECT_EQ(found, expected);
        EXPECT_EQ(host.found.size(), expected.size()) << "each told to the host";
        const tw::TScanCounters& c = engine.Counters();
        EXPECT_EQ(c.FilesWalked, 2 * kNamed);
        EXPECT_EQ(c.FilesRead, kNamed);
        const auto checked = std::count_if(expected.begin(), expected.end(), [](const std::string& f) {
            return f.find(" unchecked") == std::string::npos;
        });
        EXPECT_EQ(c.FilesIdentified, checked) << "the unchecked ones are listed, not counted";
        EXPECT_EQ(c.ObjectsRecognized, c.FilesIdentified);
    }
}

// Stop at a finding in the middle of the file phase: the phase ends there,
// nothing is found after it, and the workers are gone.
TEST_F(ManyFilesTest, StopEndsTheReadsAndNothingIsFoundAfterIt) {
    struct Stopper : tw::TScanEngineHost {
        tw::TScanEngine* engine = nullptr;
        size_t found = 0, afterStop = 0;
        void ScanFound(const tw::TFinding&) override {
            if (engine->Stopped()) ++afterStop;
            if (++found == 5) engine->Stop();
        }
    } host;
    const size_t threadsBefore = ThreadsOfThisProcess();
    const tw::TRecognizer recognizer(db, nullptr);
    tw::TScanEngine engine(recognizer, dir.Dir(), host);
    host.engine = &engine;
    engine.Begin();
    engine.ScanFolders({dir.Path("Many")});
    EXPECT_EQ(host.found, 5u);
    EXPECT_EQ(host.afterStop, 0u);
    EXPECT_EQ(engine.Findings().size(), 5u);
    const std::vector<std::string> expected = OneAfterTheOther();
    for (size_t i = 0; i < engine.Findings().size(); ++i) EXPECT_EQ(Shown(engine.Findings()[i]), expected[i]) << i;
    EXPECT_LT(engine.Counters().FilesWalked, 2 * kNamed) << "the walk ended at the stop";
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore) << "no worker left running";
}

}  // namespace
}  // namespace twtest
