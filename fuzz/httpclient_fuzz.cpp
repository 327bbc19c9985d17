// libFuzzer target for the whole HTTP client against loopback peers (see clientharness.h).
#include "clientharness.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {
ClientHarness *harness = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // One application and one set of peers for the whole run; inputs name peers, not ports.
    static QCoreApplication app(*argc, *argv);
    static ClientHarness instance;
    harness = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const char *error = harness->run(data, size)) {
        std::fprintf(stderr, "http client: %s\n", error);
        std::abort();
    }
    return 0;
}
