/*
 * Feeds the same bytes to a ResponseReader under different read boundaries and compares the
 * outcomes. check expands the fuzz input into the static buffer, and read runs a new Pass over it
 * for each way of cutting. Pass::feed pulls events out of the reader until one read is used up and
 * hands them to line, headerEnd or document, which compare them with the input at the same offsets
 * and fold them into a Summary. The uncut pass must come first, since its Summary is the one the
 * others have to equal.
 */
#include "readerharness.h"

#include "fuzzstream.h"
#include "http/responsereader.h"

#include <cstring>

namespace ReaderHarness {

namespace {

// The hash so far is shifted into each step, so the order of the values counts too, not just which
// values occurred.
quint64 mix(quint64 hash, quint64 value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

bool beginsWithHtmlTag(const char *data, qsizetype size) {
    static const char tag[] = "<html>";
    // The loop reads six bytes unconditionally, so shorter input has to leave here.
    if (size < 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        const char c = data[i] >= 'A' && data[i] <= 'Z' ? char(data[i] + 32) : data[i];
        if (c != tag[i])
            return false;
    }
    return true;
}

// One pass over the input, the state the checks need.
class Pass final {
public:
    Pass(const char *data, qsizetype size, Summary *out) : m_data(data), m_size(size), m_out(out) {}

    // Feeds one read; false when the reader stopped or a check failed.
    bool feed(qsizetype start, qsizetype length);
    const char *error() const { return m_error; }
    const char *finish();

private:
    bool failed(const char *why) {
        m_error = why;
        return false;
    }
    bool line(qsizetype end);
    bool headerEnd(qsizetype end);
    bool document();

    const char *m_data;
    qsizetype m_size;
    Summary *m_out;
    ResponseReader m_reader;
    const char *m_error = nullptr;
    qsizetype m_lineStart = 0; // where the header line being read began
    // Offset of the next document byte expected, or -1 until the header has ended; the order
    // checks rest on that sign.
    qsizetype m_documentAt = -1;
};

// One read can hold several events, so the reader is asked again with the remaining bytes until it
// answers None.
bool Pass::feed(qsizetype start, qsizetype length) {
    const char *read = m_data + start;
    qsizetype offset = 0;
    for (;;) {
        // Starts out of range, so a call that leaves it unset fails the check below.
        qsizetype used = -1;
        const ResponseReader::Event event = m_reader.next(read + offset, length - offset, &used);
        if (used < 0 || used > length - offset)
            return failed("used more bytes than given");
        offset += used;
        // Counted from the start of the whole input, because a line may have begun in an earlier
        // read: 4 bytes used of a read that starts at 10 give 14.
        const qsizetype at = start + offset;
        switch (event) {
        case ResponseReader::Event::None:
            if (offset != length)
                return failed("None before all bytes were used");
            return true;
        case ResponseReader::Event::Line:
            if (!line(at))
                return false;
            break;
        case ResponseReader::Event::HeaderEnd:
            if (!headerEnd(at))
                return false;
            break;
        case ResponseReader::Event::Document:
            if (!document())
                return false;
            break;
        default:
            // Every other event is a bound that ends the response.
            m_out->events = mix(m_out->events, 100 + static_cast<quint64>(event));
            // False without an error: read leaves its loop and finish returns null, so hitting a
            // bound is a result to compare, not a failure.
            m_out->stopped = true;
            return false;
        }
    }
}

bool Pass::line(qsizetype end) {
    const QByteArray &line = m_reader.line();
    if (m_documentAt >= 0)
        return failed("header line after the header end");
    if (end < 1 || m_data[end - 1] != '\n')
        return failed("line not ended by LF");
    // For "A: b\r\n" at offset 0, end is 6: 5 bytes without the LF, 4 without the CR. A bare line
    // end gives 0 and fails below, as it has to arrive as HeaderEnd.
    qsizetype length = end - 1 - m_lineStart;
    // The length test keeps the look back inside this line; before a lone LF lies the previous
    // line, or nothing.
    if (length > 0 && m_data[end - 2] == '\r')
        --length;
    if (line.isEmpty() || line.size() != length ||
        std::memcmp(line.constData(), m_data + m_lineStart, static_cast<size_t>(length)) != 0)
        return failed("line differs from its input");
    if (line.size() > ResponseReader::maxLineLength)
        return failed("line longer than the bound");
    // Offset and length are enough for the hash, since the text itself has just been compared with
    // the input.
    m_out->events = mix(mix(m_out->events, 1), static_cast<quint64>(m_lineStart));
    m_out->events = mix(m_out->events, static_cast<quint64>(length));
    ++m_out->lines;
    m_lineStart = end;
    return true;
}

bool Pass::headerEnd(qsizetype end) {
    if (m_documentAt >= 0)
        return failed("second header end");
    if (m_reader.headerless()) {
        if (!beginsWithHtmlTag(m_data + m_lineStart, m_size - m_lineStart))
            return failed("headerless without <HTML>");
        // Without a header the tag already belongs to the document, so the document starts where
        // the pending line did, not at end.
        m_documentAt = m_lineStart;
    } else {
        const qsizetype length = end - m_lineStart;
        const bool emptyLine =
            (length == 1 && m_data[m_lineStart] == '\n') ||
            (length == 2 && m_data[m_lineStart] == '\r' && m_data[m_lineStart + 1] == '\n');
        if (!emptyLine)
            return failed("header ended by a line that is not empty");
        m_documentAt = end;
    }
    m_out->documentStart = m_documentAt;
    m_out->events = mix(m_out->events, m_reader.headerless() ? 2 : 3);
    return true;
}

bool Pass::document() {
    const qsizetype size = m_reader.documentSize();
    if (m_documentAt < 0)
        return failed("document before the header end");
    // Checked against the bytes left before memcmp, which would otherwise run past the input.
    if (size < 1 || size > ResponseReader::maxPiece || size > m_size - m_documentAt)
        return failed("document piece of a wrong size");
    if (std::memcmp(m_reader.documentData(), m_data + m_documentAt, static_cast<size_t>(size)) != 0)
        return failed("document differs from its input");
    // The next piece must match from here, so a skipped or repeated piece shows up as a
    // difference.
    m_documentAt += size;
    return true;
}

const char *Pass::finish() {
    if (m_error)
        return m_error;
    // A reader that stopped at a bound may leave the tail unread; otherwise the pieces must reach
    // the last byte.
    if (m_documentAt >= 0 && !m_out->stopped && m_documentAt != m_size)
        return "document lost bytes";
    m_out->documentEnd = m_documentAt;
    return nullptr;
}

// Piece sizes are not compared, only where the document ends, as they may vary with the cuts.
bool same(const Summary &a, const Summary &b) {
    return a.events == b.events && a.lines == b.lines && a.documentStart == b.documentStart &&
           a.documentEnd == b.documentEnd && a.stopped == b.stopped;
}

// Shared by all calls of check, so two of them must not run at once.
char buffer[capacity];

} // namespace

const char *read(const char *data, qsizetype size, const qsizetype *cuts, int cutCount,
                 qsizetype stride, Summary *out) {
    *out = Summary();
    Pass pass(data, size, out);
    qsizetype start = 0;
    int cut = 0;
    while (start < size) {
        qsizetype end = size;
        // Passing cuts at or before start drops duplicates and a cut at 0, so each read holds at
        // least one byte.
        while (cut < cutCount && cuts[cut] <= start)
            ++cut;
        if (cut < cutCount)
            end = cuts[cut];
        // With stride 4 and start 6 the next multiple is 8; a cut at 7 comes first, and the read
        // after it is 7 to 8.
        if (stride > 0)
            end = qMin(end, (start / stride + 1) * stride);
        end = qMin(end, size);
        if (!pass.feed(start, end - start))
            break;
        start = end;
    }
    return pass.finish();
}

const char *check(const uint8_t *data, size_t size, const qsizetype *strides, int strideCount) {
    FuzzStream stream(data, size);
    const qsizetype length = stream.expand(buffer, capacity);
    Summary whole;
    if (const char *error = read(buffer, length, nullptr, 0, 0, &whole))
        return error;
    // Reused by the later passes; read resets it each time.
    Summary other;
    if (stream.cutCount() > 0) {
        if (const char *error = read(buffer, length, stream.cuts(), stream.cutCount(), 0, &other))
            return error;
        if (!same(whole, other))
            return "cut reads differ from one read";
    }
    for (int i = 0; i < strideCount; ++i) {
        if (const char *error = read(buffer, length, nullptr, 0, strides[i], &other))
            return error;
        if (!same(whole, other))
            return "strided reads differ from one read";
    }
    return nullptr;
}

} // namespace ReaderHarness
