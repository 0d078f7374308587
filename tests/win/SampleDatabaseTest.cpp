// The sample database this build made: the test pest beside it is found by
// name and digest through every table that lists it.
#include "refdb/Lookup.h"

#include "refdb/ReferenceDatabase.h"
#include "win/ProgramDir.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Loads the signed sample database from the program's folder and looks up the test pest in the
// file, process, registry and cookie tables. It needs the build's finished output beside the
// program, not only the code. The report is checked first, since the lookups mean nothing unless
// the load succeeded.
TEST(SampleDatabase, FindsTheTestPest) {
    const std::string bin = tw::ProgramDirectoryOfExe();  // beside Tarnwick.exe
    tw::ReferenceDatabase db;
    tw::LoadReport report;
    tw::LoadReferenceDatabase(bin, tw::DatabaseKey(), db, report);
    // Stops here if the load failed, before the details are read by index.
    ASSERT_EQ(report.outcome, tw::LoadReport::Outcome::Loaded);
    EXPECT_TRUE(report.signedByKnownKey) << "the build signs its sample";
    EXPECT_TRUE(report.version.Valid()) << "the build's sample carries a version: " << report.version.Text();
    EXPECT_EQ(report.details[8], "Total spyware signatures: 1");
    EXPECT_EQ(report.details[9], "Total process signatures: 2");

    const tw::SignatureLookup lookup(db, tw::PlatformFileProbe());
    // The name is appended directly, so bin has to end with a backslash.
    const std::string pest = bin + "TestPest.exe";
    const int f = lookup.MatchFile(pest, "TestPest.exe", db.FileTable.Keys);
    ASSERT_GE(f, 0);
    EXPECT_EQ(db.FileTable.Values[static_cast<size_t>(f)], "Tarnwick Test Pest (harmless test program)");
    EXPECT_GE(lookup.MatchFile(pest, "TESTPEST.EXE", db.ProcessTable.Keys), 0);
    EXPECT_EQ(lookup.MatchFile(bin + "tarnsig.exe", "tarnsig.exe", db.FileTable.Keys), -1);
    EXPECT_EQ(tw::FindSignature("{7d3f2a61-5c8b-4e09-a1f6-3b9c0d4e8a27}", db.RegistryTable.Keys), 0);

    twtest::TempDir dir;
    // The signature stands on the second line, so the match rests on the cookie's content and not
    // on its file name.
    twtest::WriteFile(dir.Path("user@example.txt"), "id\ntarnwick-test-cookie\n");
    EXPECT_EQ(lookup.FindCookieSignature(dir.Path("user@example.txt")), 0);
}

}  // namespace
