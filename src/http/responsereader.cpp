#include "http/responsereader.h"

#include "text/asciicase.h"

#include <cstring>

namespace {

bool beginsWithHtmlTag(const QByteArray &line) {
    static const char tag[] = "<HTML>";
    if (line.size() < 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        if (AsciiCase::upperByte(line.at(i)) != tag[i])
            return false;
    }
    return true;
}

} // namespace

void ResponseReader::reset() {
    m_phase = Phase::Header;
    m_pending.clear();
    m_pendingOffset = 0;
    m_line.clear();
    m_headerless = false;
    m_docData = nullptr;
    m_docSize = 0;
}

ResponseReader::Event ResponseReader::headerEndWithoutHeader() {
    // The pending bytes, line end included, become the first document data.
    m_headerless = true;
    m_phase = Phase::Document;
    m_pendingOffset = 0;
    return Event::HeaderEnd;
}

ResponseReader::Event ResponseReader::next(const char *data, qsizetype size, qsizetype *used) {
    *used = 0;
    switch (m_phase) {
    case Phase::Stopped:
        *used = size;
        return Event::None;
    case Phase::Document:
        if (m_pendingOffset < m_pending.size()) {
            m_docData = m_pending.constData() + m_pendingOffset;
            m_docSize = qMin(maxPiece, m_pending.size() - m_pendingOffset);
            m_pendingOffset += m_docSize;
            return Event::Document;
        }
        // The held bytes stayed alive for the piece handed on by the previous call.
        m_pending.clear();
        m_pendingOffset = 0;
        if (size <= 0)
            return Event::None;
        m_docData = data;
        m_docSize = qMin(maxPiece, size);
        *used = m_docSize;
        return Event::Document;
    case Phase::Header:
        break;
    }

    const void *lf = size > 0 ? std::memchr(data, '\n', static_cast<size_t>(size)) : nullptr;
    if (!lf) {
        m_pending.append(data, size);
        *used = size;
        // Room for a CR whose LF is still to come.
        if (m_pending.size() > maxLineLength + 1) {
            if (beginsWithHtmlTag(m_pending))
                return headerEndWithoutHeader();
            m_phase = Phase::Stopped;
            m_pending.clear();
            return Event::LineTooLong;
        }
        return Event::None;
    }
    const qsizetype end = static_cast<const char *>(lf) - data + 1;
    m_pending.append(data, end);
    *used = end;
    const qsizetype lineLength = m_pending.size() - (m_pending.endsWith("\r\n") ? 2 : 1);
    if (lineLength > maxLineLength && !beginsWithHtmlTag(m_pending)) {
        m_phase = Phase::Stopped;
        m_pending.clear();
        return Event::LineTooLong;
    }
    if (beginsWithHtmlTag(m_pending))
        return headerEndWithoutHeader();

    m_line = m_pending;
    m_pending.clear();
    m_line.chop(1);
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    if (m_line.isEmpty()) {
        m_headerless = false;
        m_phase = Phase::Document;
        return Event::HeaderEnd;
    }
    return Event::Line;
}
