#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class QIODevice;

// JSON written to a device as it is made, piece by piece, never held whole: in the layout of
// QJsonDocument::toJson(Indented), byte for byte (four spaces a level, `"key": value`, an empty
// container as its two brackets on two lines, strings escaped as Qt escapes them). The caller
// gives an object's keys in the order QJsonObject keeps them: sorted.
class JsonStream final {
public:
    explicit JsonStream(QIODevice *out);
    JsonStream(const JsonStream &) = delete;
    JsonStream &operator=(const JsonStream &) = delete;
    ~JsonStream();

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Names the next value, inside an object.
    void key(QByteArrayView ascii);
    // Bytes mapped one to one onto the characters U+0000 to U+00FF.
    void latin1(QByteArrayView bytes);
    // UTF-8 text; a broken sequence becomes U+FFFD, as QString::fromUtf8 reads it.
    void utf8(QByteArrayView text);
    void number(double value);
    void integer(qint64 value);

    // Hands what is buffered to the device; false once the device refused bytes.
    bool flush();

private:
    void beginValue();
    void indent();
    void escaped(QByteArrayView utf8);
    void spill();

    QIODevice *m_out;
    QByteArray m_buffer;
    QList<bool> m_empty; // per open container: nothing written in it yet
    bool m_afterKey = false;
    bool m_failed = false;
};
