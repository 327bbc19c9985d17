#pragma once

#include "http/chunkedreader.h"
#include "http/contentdecoder.h"

#include <QByteArray>
#include <QList>

#include <memory>

// The body of one response as it arrives: where it ends (its framing) and what it decodes to.
// The raw bytes stay the caller's; this only tells how many belong to the body and gives the
// decoded bytes beside them. Pure: fed the same bytes whole or one at a time it gives the same.
class BodyDecoder final {
public:
    struct Framing final {
        enum class Kind {
            ToClose, // the body ends where the connection does
            Empty,   // no body: HEAD, 1xx, 204, 304
            Length,  // Content-Length bytes
            Chunked
        };
        Kind kind = Kind::ToClose;
        qint64 length = 0;
    };

    // How an HTTP/1.1 reply's body is framed. An HTTP/1.0 request's reply is always read to the
    // connection's end, as the design reads it. `transferCodings` are the Transfer-Encoding
    // values in order; a list not ending in "chunked" leaves the body to the close.
    static Framing framingOf(bool http11, bool head, int statusCode,
                             const QList<QByteArray> &transferCodings, qint64 contentLength);
    // A header's comma-separated coding names, lowered and trimmed, empty names dropped.
    static QList<QByteArray> codings(const QByteArray &value);

    // `contentCodings`: the Content-Encoding values in order, then any transfer coding before a
    // final chunked (both undone beside the raw bytes).
    void start(const Framing &framing, const QList<QByteArray> &contentCodings = {});

    // Reads raw body bytes; returns how many of them are the body's (fewer once its end is in
    // them). The bytes they decode to are output() until the next call.
    qsizetype feed(const char *data, qsizetype size);
    const char *outputData() const { return m_outputData; }
    qsizetype outputSize() const { return m_outputSize; }

    // The body ended by its own framing (the last chunk's trailer, Content-Length, or none).
    bool complete() const;
    // The framing cannot be read on; fault() says why.
    bool malformed() const { return m_chunked.malformed(); }
    QByteArray fault() const { return m_chunked.fault(); }
    // The connection ended: whether the body still lacked its end (a chunked body cut short).
    bool cutShort() const;

    // Whether the body is decoded at all (chunked or a content coding this decoder undoes).
    bool decodes() const { return m_framing.kind == Framing::Kind::Chunked || m_content->active(); }
    // The encoded input ended (the body is complete or the connection closed).
    void finish() { m_content->finish(); }
    // A note on the content decoding (a corrupt stream, a passed bound, an unknown coding), once.
    QByteArray takeNote() { return m_content->takeNote(); }
    // The content codings left as they are (an unknown one among them); empty when none is.
    QList<QByteArray> notDecoded() const { return m_content->notDecoded(); }
    // Why the content decoding stopped before the body's end; empty when it did not.
    const QByteArray &stopNote() const { return m_content->stopNote(); }
    const QList<QByteArray> &trailerLines() const { return m_chunked.trailerLines(); }
    qint64 encodedBytes() const { return m_encoded; }
    qint64 decodedBytes() const { return m_decoded; }
    // "chunked, br: 14,210 -> 61,877 bytes": what was undone, in that order, and the sizes; a
    // coding left as it is is not named.
    QByteArray summary() const;

private:
    Framing m_framing;
    ChunkedReader m_chunked;
    std::unique_ptr<ContentDecoder> m_content = std::make_unique<ContentDecoder>();
    QByteArray m_unchunked;
    QByteArray m_out;
    const char *m_outputData = nullptr;
    qsizetype m_outputSize = 0;
    qint64 m_encoded = 0;
    qint64 m_decoded = 0;
};
