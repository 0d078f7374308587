#include "update/UpdateOutcome.h"

namespace tw {

const char* OutcomeText(TUpdateOutcome outcome) {
    switch (outcome) {
    case TUpdateOutcome::Installed:
    case TUpdateOutcome::Cancelled:
        return "";
    case TUpdateOutcome::Unreachable:
        return "The update server could not be reached.";
    case TUpdateOutcome::CutOff:
        return "The download was cut off.";
    case TUpdateOutcome::TooSlow:
        return "The download was too slow and was given up.";
    case TUpdateOutcome::ProxyCredentials:
        return "Your proxy server asks for a user name and password, which the update cannot give. "
               "Ask your network administrator to let the update through.";
    case TUpdateOutcome::NotSigned:
        return "The new database is not signed by a known key and was not installed.";
    case TUpdateOutcome::NotUsable:
        return "The new database holds no signatures the program can load and was not installed.";
    case TUpdateOutcome::NotWritten:
        return "The new database could not be written to the program's folder.";
    case TUpdateOutcome::NoSource:
        return "The database or its signature file (.sig) could not be read.";
    }
    return "";
}

}  // namespace tw
