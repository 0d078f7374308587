/*
 * Thin start-up steps that share one folder path, programDir_, and hand the work to other modules.
 * SettleFiles must come before LoadDatabase, so that the load reads a matched pair.
 * DescribeDatabase comes after it, since it reads the loaded database.
 */
#include "app/Startup.h"
#include "BuildSettings.h"

#include "base/FileIo.h"
#include "base/Locale.h"
#include "check/Baseline.h"
#include "engine/Exclusions.h"
#include "history/History.h"
#include "quarantine/QuarantineStore.h"
#include "refdb/Crypt.h"
#include "refdb/DatabaseVersion.h"
#include "settings/Settings.h"
#include "update/DatabaseInstall.h"

namespace tw {

void TStartup::SettleFiles(bool keptFiles) const {
    if (keptFiles)
        for (const char* kept :
             {kSettingsFileName, kQuarantineIndexName, kExclusionsFileName, kBaselineFileName, kHistoryFileName}) {
            // A kill between the two renames of a replace leaves path.tmp and path.old~ with
            // nothing under path; this drops the new bytes, then the next call puts the old file
            // back.
            RemoveStaleStaging(programDir_ + kept);
            RecoverReplacedFile(programDir_ + kept);
        }
    RecoverReferencePair(programDir_);
}

void TStartup::LoadDatabase(ReferenceDatabase& database, LoadReport& report, const MessagePump& pump) const {
    LoadReferenceDatabase(programDir_, DatabaseKey(), database, report, pump);
}

void TStartup::ReadExclusions(TExclusions& exclusions) const { exclusions.Load(); }

TReportHeading TStartup::Heading(double when) const {
    TReportHeading heading;
    heading.when = FormatDateTime(when);
    heading.programVersion = TARNWICK_VERSION;
    return heading;
}

// The date comes from the file on disk, the count and version from the database in memory.
void TStartup::DescribeDatabase(TReportHeading& heading, const ReferenceDatabase& database) const {
    heading.databaseDate = FileDateText(programDir_ + kReferenceFileName);
    heading.signatureCount = database.SignatureCount();
    heading.databaseVersion = database.Version;
    heading.ageWarning = AgeWarning(database.Version, NowDateTime());
}

}  // namespace tw
