#include "http/jsonstream.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

namespace {
// What is buffered before it goes to the device: large enough that writes stay few, small
// enough to be no copy of the document.
constexpr qsizetype chunk = 64 * 1024;
} // namespace

JsonStream::JsonStream(QIODevice *out) : m_out(out) {
    m_buffer.reserve(chunk + 1024);
}

JsonStream::~JsonStream() {
    flush();
}

bool JsonStream::flush() {
    if (!m_failed && !m_buffer.isEmpty() && m_out->write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.resize(0);
    return !m_failed;
}

void JsonStream::spill() {
    if (m_buffer.size() >= chunk)
        flush();
}

void JsonStream::indent() {
    m_buffer.append(4 * m_empty.size(), ' ');
}

void JsonStream::beginValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_empty.isEmpty())
        return;
    if (!m_empty.last())
        m_buffer.append(",\n");
    m_empty.last() = false;
    indent();
}

void JsonStream::beginObject() {
    beginValue();
    m_buffer.append("{\n");
    m_empty.append(true);
}

void JsonStream::beginArray() {
    beginValue();
    m_buffer.append("[\n");
    m_empty.append(true);
}

void JsonStream::endObject() {
    if (!m_empty.takeLast())
        m_buffer.append('\n');
    indent();
    m_buffer.append(m_empty.isEmpty() ? "}\n" : "}");
    spill();
}

void JsonStream::endArray() {
    if (!m_empty.takeLast())
        m_buffer.append('\n');
    indent();
    m_buffer.append(']');
    spill();
}

void JsonStream::key(QByteArrayView ascii) {
    beginValue();
    m_buffer.append('"');
    escaped(ascii);
    m_buffer.append("\": ");
    m_afterKey = true;
}

void JsonStream::escaped(QByteArrayView utf8) {
    static const char hex[] = "0123456789abcdef";
    const char *run = utf8.data();
    const char *const end = run + utf8.size();
    for (const char *p = run; p != end; ++p) {
        const uchar c = uchar(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        m_buffer.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"':
            m_buffer.append("\\\"");
            break;
        case '\\':
            m_buffer.append("\\\\");
            break;
        case '\b':
            m_buffer.append("\\b");
            break;
        case '\f':
            m_buffer.append("\\f");
            break;
        case '\n':
            m_buffer.append("\\n");
            break;
        case '\r':
            m_buffer.append("\\r");
            break;
        case '\t':
            m_buffer.append("\\t");
            break;
        default: {
            const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
            m_buffer.append(u, sizeof u);
        }
        }
        spill();
    }
    m_buffer.append(run, end - run);
    spill();
}

void JsonStream::latin1(QByteArrayView bytes) {
    beginValue();
    m_buffer.append('"');
    // Pieces of ASCII as they are; a byte from 0x80 up becomes its character's two UTF-8 bytes.
    qsizetype from = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        if (c < 0x80)
            continue;
        escaped(bytes.sliced(from, i - from));
        const char two[] = {char(0xc0 | (c >> 6)), char(0x80 | (c & 0x3f))};
        m_buffer.append(two, sizeof two);
        from = i + 1;
    }
    escaped(bytes.sliced(from));
    m_buffer.append('"');
}

void JsonStream::utf8(QByteArrayView text) {
    beginValue();
    m_buffer.append('"');
    escaped(QString::fromUtf8(text).toUtf8());
    m_buffer.append('"');
}

void JsonStream::number(double value) {
    beginValue();
    // Spelled as Qt's writer spells a number (an integral one within 2^53 as an integer, others in
    // their shortest form), so archives keep their bytes.
    const QByteArray one = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    m_buffer.append(one.sliced(1, one.size() - 2));
}

void JsonStream::integer(qint64 value) {
    beginValue();
    m_buffer.append(QByteArray::number(value));
}
