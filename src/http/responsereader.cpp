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
    m_headerBytes = 0;
    m_headerLines = 0;
    m_inputEnded = false;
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
        if (size <= 0 && m_inputEnded)
            return endInHeader();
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

    const qsizetype lineBytes = m_pending.size();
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
    return countedLine(lineBytes);
}

ResponseReader::Event ResponseReader::countedLine(qsizetype bytes) {
    m_headerBytes += bytes;
    if (m_headerBytes > maxHeaderBytes || ++m_headerLines > maxHeaderLines) {
        m_phase = Phase::Stopped;
        m_line.clear();
        return Event::HeaderTooLong;
    }
    return Event::Line;
}

ResponseReader::Event ResponseReader::endInHeader() {
    if (m_pending.isEmpty()) {
        m_phase = Phase::Stopped;
        return Event::HeaderCut;
    }
    if (beginsWithHtmlTag(m_pending))
        return headerEndWithoutHeader();
    // The last line came without its line end.
    m_line = m_pending;
    m_pending.clear();
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    if (m_line.isEmpty())
        return endInHeader();
    return countedLine(m_line.size());
}
