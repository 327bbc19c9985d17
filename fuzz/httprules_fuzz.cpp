// libFuzzer target for the header rules: header lines, addresses, relocations, request blocks.
#include "rulesharness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const char *error = RulesHarness::check(data, size)) {
        std::fprintf(stderr, "header rules: %s\n", error);
        std::abort();
    }
    return 0;
}
