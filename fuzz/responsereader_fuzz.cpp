// libFuzzer target for the response reader; the input is a FuzzStream reply (see fuzzstream.h).
#include "readerharness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const char *error = ReaderHarness::check(data, size)) {
        std::fprintf(stderr, "response reader: %s\n", error);
        std::abort();
    }
    return 0;
}
