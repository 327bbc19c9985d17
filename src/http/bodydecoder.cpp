#include "http/bodydecoder.h"

#include "text/asciicase.h"
#include "text/digitgroups.h"

BodyDecoder::Framing BodyDecoder::framingOf(bool http11, bool head, int statusCode,
                                            const QList<QByteArray> &transferCodings,
                                            qint64 contentLength) {
    Framing f;
    if (!http11)
        return f;
    if (head || (statusCode >= 100 && statusCode < 200) || statusCode == 204 || statusCode == 304) {
        f.kind = Framing::Kind::Empty;
    } else if (!transferCodings.isEmpty()) {
        // A transfer coding decides the framing even beside a Content-Length (which it
        // overrides); without chunked last the close ends the body.
        if (transferCodings.constLast() == "chunked")
            f.kind = Framing::Kind::Chunked;
    } else if (contentLength >= 0) {
        f.kind = contentLength == 0 ? Framing::Kind::Empty : Framing::Kind::Length;
        f.length = contentLength;
    }
    return f;
}

QList<QByteArray> BodyDecoder::codings(const QByteArray &value) {
    QList<QByteArray> names;
    for (const QByteArray &part : value.split(',')) {
        const QByteArray name = AsciiCase::lower(part.trimmed());
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void BodyDecoder::start(const Framing &framing, const QList<QByteArray> &contentCodings) {
    m_framing = framing;
    m_content = std::make_unique<ContentDecoder>(contentCodings);
    m_chunked.reset();
    m_out.clear();
    m_outputData = nullptr;
    m_outputSize = 0;
    m_encoded = 0;
    m_decoded = 0;
}

bool BodyDecoder::complete() const {
    switch (m_framing.kind) {
    case Framing::Kind::Empty:
        return true;
    case Framing::Kind::Length:
        return m_encoded >= m_framing.length;
    case Framing::Kind::Chunked:
        return m_chunked.done();
    case Framing::Kind::ToClose:
        break;
    }
    return false;
}

bool BodyDecoder::cutShort() const {
    return m_framing.kind == Framing::Kind::Chunked && !m_chunked.done();
}

qsizetype BodyDecoder::feed(const char *data, qsizetype size) {
    qsizetype taken = size;
    const char *content = data;
    qsizetype contentSize = size;
    switch (m_framing.kind) {
    case Framing::Kind::Empty:
        taken = 0;
        break;
    case Framing::Kind::Length:
        taken = static_cast<qsizetype>(qMin<qint64>(size, m_framing.length - m_encoded));
        break;
    case Framing::Kind::Chunked:
        m_unchunked.clear();
        taken = m_chunked.feed(data, size, &m_unchunked);
        content = m_unchunked.constData();
        contentSize = m_unchunked.size();
        break;
    case Framing::Kind::ToClose:
        break;
    }
    if (m_framing.kind != Framing::Kind::Chunked)
        contentSize = taken;
    m_encoded += taken;
    if (m_content->active()) {
        m_out.clear();
        m_content->feed(content, contentSize, &m_out);
        content = m_out.constData();
        contentSize = m_out.size();
    }
    m_decoded += contentSize;
    m_outputData = content;
    m_outputSize = contentSize;
    return taken;
}

QByteArray BodyDecoder::summary() const {
    if (!decodes())
        return {};
    QList<QByteArray> names;
    if (m_framing.kind == Framing::Kind::Chunked)
        names.append(QByteArrayLiteral("chunked"));
    if (m_content->active())
        names += m_content->names();
    return names.join(", ") + ": " + DigitGroups::grouped(m_encoded) + " -> " +
           DigitGroups::grouped(m_decoded) + " bytes";
}
