// libFuzzer target for the HTTP Archive writer (see harharness.h).
#include "harharness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const char *error = HarHarness::check(data, size)) {
        std::fprintf(stderr, "HAR writer: %s\n", error);
        std::abort();
    }
    return 0;
}
