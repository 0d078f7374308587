#include "update/DatabaseInstall.h"

#include "base/FileIo.h"
#include "refdb/ReferenceDatabase.h"
#include "update/UpdateValidation.h"

namespace tw {

// Stand-in until the signature check lands.
TUpdateOutcome CheckReferencePair(std::string_view database, std::string_view,
                                  const TCipherKey& key) {
    return IsUsableReferenceData(database, key) ? TUpdateOutcome::Installed : TUpdateOutcome::NotUsable;
}

bool InstallReferencePair(const std::string& programDir, const std::string& database,
                          const std::string& signature) {
    return ReplaceFileContents(programDir + kReferenceFileName + ".sig", signature) &&
           ReplaceFileContents(programDir + kReferenceFileName, database);
}

}  // namespace tw
