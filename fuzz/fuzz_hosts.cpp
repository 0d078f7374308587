/*
 * Passes each libFuzzer input unchanged to FuzzHosts and reports it as accepted.
 */
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    twfuzz::FuzzHosts(data, size);
    return 0;
}
