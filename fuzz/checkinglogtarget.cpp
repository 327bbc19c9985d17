#include "checkinglogtarget.h"

void CheckingLogTarget::reset(const QByteArray &address) {
    m_address = address;
    m_raw.clear();
    m_lines.clear();
    m_error = nullptr;
}

void CheckingLogTarget::appendLogLine(const QByteArray &line) {
    m_lines.append(line);
    // A line of the program's own may come between header lines (Abort from a handler), so a
    // raw line is exempt only where it is the next one expected.
    if (!m_raw.isEmpty() && line == m_raw.constFirst()) {
        m_raw.removeFirst();
        return;
    }
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        // A tab stays in a quoted header field (the cookie's line) and breaks nothing.
        if (((u < 0x20 && u != '\t') || u == 0x7f) && !m_error)
            m_error = (u == '\r' || u == '\n' || u == 0)
                          ? "CR, LF or NUL in a log line of the program's own"
                          : "control character in a log line of the program's own";
    }
}
