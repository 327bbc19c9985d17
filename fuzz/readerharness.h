#pragma once

#include <QtGlobal>

// Reads one response with ResponseReader and checks it against the bytes it was given: every
// header line is exactly its input line without the line end, the document is exactly every
// byte after the header, and how the bytes are cut into reads changes nothing. Nothing here
// allocates, so a fuzzer's time goes to the reader.
namespace ReaderHarness {

// What one pass saw, reduced to what must not depend on the cuts.
struct Summary final {
    quint64 events = 0; // a hash of the event kinds, line offsets and lengths
    qsizetype lines = 0;
    qsizetype documentStart = -1;
    qsizetype documentEnd = -1;
    bool stopped = false; // the reader ended the response (a bound)
};

// Reads `data` in reads that end at each of `cuts` (ascending) and, with a stride, at every
// multiple of it. Returns null, or what went wrong.
const char *read(const char *data, qsizetype size, const qsizetype *cuts, int cutCount,
                 qsizetype stride, Summary *out);

// Expands a fuzz input (see FuzzStream), reads it whole, at its cut points and, for each of
// `strides`, strided; the summaries must agree. Returns null, or what went wrong.
const char *check(const uint8_t *data, size_t size, const qsizetype *strides = nullptr,
                  int strideCount = 0);

// The largest expanded response: past every bound of the reader.
inline constexpr qsizetype capacity = 3 * 1024 * 1024;

} // namespace ReaderHarness
