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
    // Violations already reported can be passed over, so that one run finds the others:
    // HTTPSTLS_FUZZ_KNOWN holds parts of their messages, separated by '|'.
    static const QList<QByteArray> known = qgetenv("HTTPSTLS_FUZZ_KNOWN").split('|');
    for (const QByteArray &part : known) {
        if (error && !part.isEmpty() && std::strstr(error, part.constData()))
            return 0;
    }
    if (error) {
        for (const QByteArray &line : harness->logLines())
            std::fprintf(stderr, "log: %s\n", line.toPercentEncoding(" *:#()/;,.=-").constData());
        for (const HopTiming &h : harness->hops())
            std::fprintf(stderr,
                         "hop: lookup %lld connected %lld tls %lld sent %lld first byte %lld last "
                         "byte %lld ended %lld\n",
                         qlonglong(h.lookupDone), qlonglong(h.connected), qlonglong(h.tlsDone),
                         qlonglong(h.requestSent), qlonglong(h.firstByte), qlonglong(h.lastByte),
                         qlonglong(h.ended));
        std::fprintf(stderr, "https client: %s\n", error);
        std::abort();
    }
    return 0;
}
