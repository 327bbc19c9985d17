// libFuzzer target for the whole HTTP client over https, faults below TLS (see tlsharness.h).
#include "tlsharness.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
TlsHarness *harness = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // One application and one set of peers for the whole run; inputs name peers, not ports.
    static QCoreApplication app(*argc, *argv);
    static TlsHarness instance;
    harness = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *error = harness->run(data, size);
    // A violation already reported can be passed over, so that one run finds the others:
    // HTTPSTLS_FUZZ_KNOWN holds part of its message.
    static const char *const known = std::getenv("HTTPSTLS_FUZZ_KNOWN");
    if (error && known && *known && std::strstr(error, known))
        return 0;
    if (error) {
        for (const QByteArray &line : harness->logLines())
            std::fprintf(stderr, "log: %s\n", line.toPercentEncoding(" *:#()/;,.=-").constData());
        std::fprintf(stderr, "https client: %s\n", error);
        std::abort();
    }
    return 0;
}
