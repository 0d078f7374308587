#include "check/SystemCheck.h"

#include "engine/ScanEngine.h"

namespace tw {

TSystemCheck::TSystemCheck(const TRecognizer& recognizer, const TCheckBaseline* baseline, TCheckHost& host)
    : recognizer_(recognizer), baseline_(baseline), host_(host) {}

std::vector<TCheckEntry> TSystemCheck::Run() { return {}; }

std::vector<TCheckEntry> TSystemCheck::RunGroup(TCheckGroup) { return {}; }

}  // namespace tw
