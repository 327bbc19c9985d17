/*
 * Decodes the input one reply at a time: each expand() call resets the cuts, the marks and the
 * ending, then goes on from where m_pos was left. Output past the capacity is dropped while the
 * input is still read, so a full buffer does not shift the next reply.
 */
#include "fuzzstream.h"

#include <cstring>

namespace {

constexpr uint8_t escape = 0xFF;

// Appends what fits of `count` copies of `byte`.
qsizetype fill(char *out, qsizetype at, qsizetype capacity, char byte, qsizetype count) {
    const qsizetype n = qMin(count, capacity - at);
    std::memset(out + at, byte, static_cast<size_t>(n));
    return at + n;
}

} // namespace

void FuzzStream::setPorts(const quint16 *ports, int count) {
    m_ports = ports;
    m_portCount = count;
}

qsizetype FuzzStream::expand(char *out, qsizetype capacity) {
    qsizetype at = 0;
    m_cutCount = 0;
    m_markCount = 0;
    m_ending = Ending::Close;
    auto put = [&](uint8_t byte) {
        if (at < capacity)
            out[at++] = static_cast<char>(byte);
    };
    while (m_pos < m_size) {
        const uint8_t byte = m_data[m_pos++];
        if (byte != escape || m_pos >= m_size) {
            put(byte);
            continue;
        }
        const uint8_t op = m_data[m_pos++];
        const size_t left = m_size - m_pos;
        if (op == 'r' && left >= 2) {
            const qsizetype count = (m_data[m_pos] + 1) * qsizetype(1024);
            at = fill(out, at, capacity, static_cast<char>(m_data[m_pos + 1]), count);
            m_pos += 2;
        } else if (op == 'p' && left >= 2) {
            const qsizetype n = m_data[m_pos] + 1;
            // Limited to what has been written; at the very start it is 0 and the op adds nothing.
            const qsizetype length = qMin<qsizetype>(m_data[m_pos + 1] + 1, at);
            m_pos += 2;
            // The bytes from `length` back onwards are periodic, so each copy can take all that
            // was already repeated: a few memcpy calls instead of a byte loop.
            const qsizetype from = at - length;
            // With 4 bytes written, length 2 and n 2, end is 4 + 2 * 4 = 12, reached by copies of
            // 2, 4 and 2 bytes.
            const qsizetype end = at + qMin(length * n * n, capacity - at);
            while (at < end) {
                const qsizetype chunk = qMin(at - from, end - at);
                std::memcpy(out + at, out + from, static_cast<size_t>(chunk));
                at += chunk;
            }
        } else if (op == 'c') {
            if (m_cutCount < maxCuts)
                m_cuts[m_cutCount++] = at;
        } else if (op == 'P' && left >= 1) {
            const uint8_t peer = m_data[m_pos++];
            if (m_portCount > 0) {
                char digits[8];
                int n = 0;
                // Digits come out lowest first and are written back reversed. The n == 0 test
                // gives port 0 its single digit.
                for (unsigned port = m_ports[peer % m_portCount]; port > 0 || n == 0; port /= 10)
                    digits[n++] = static_cast<char>('0' + port % 10);
                while (n > 0)
                    put(static_cast<uint8_t>(digits[--n]));
            }
        } else if (op == 'T' && m_marksOn && left >= 1) {
            const uint8_t kind = m_data[m_pos++];
            if (m_markCount < maxMarks) {
                m_markOffsets[m_markCount] = at;
                m_markKinds[m_markCount++] = kind;
            }
        } else if (op == 'e') {
            // An 'e' as the input's last byte has no kind and counts as 0, a close.
            const uint8_t kind = left >= 1 ? m_data[m_pos++] : 0;
            m_ending = static_cast<Ending>(kind % 3);
            return at;
        } else {
            // An op whose operands run past the input's end lands here too and is written out as
            // plain bytes.
            put(escape);
            if (op != escape)
                put(op);
        }
    }
    return at;
}
