#include "update/UpdateValidation.h"

#include "refdb/ReferenceDatabase.h"

#include <exception>
#include <string>

namespace tw {

bool IsUsableReferenceData(std::string_view enciphered, const TCipherKey& key, TDatabaseVersion* version) {
    try {
        ReferenceDatabase db;
        LoadReferenceData(enciphered, key, db);
        if (version) *version = db.Version;
        return db.SignatureCount() > 0;
    } catch (const std::exception&) {
        return false;  // what cannot be loaded here would not load at the next start
    }
}

}  // namespace tw
