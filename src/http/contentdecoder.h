#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

// Undoes a body's content codings (gzip and deflate through zlib, br through libbrotli) as the
// body arrives, within bounds: the decoded size stays at most maxDecoded bytes and at most
// maxRatio times the encoded bytes read so far, so a small body cannot make the program hold
// gigabytes. A corrupt stream, a stream cut short and a passed bound stop the decoding with a
// note; what decoded until then stays.
class ContentDecoder final {
public:
    static constexpr qint64 maxDecoded = qint64(256) << 20;
    static constexpr qint64 maxRatio = 1000;

    // The codings in the order the server applied them (Content-Encoding's order); "identity"
    // counts for none. A coding this decoder does not know leaves the bytes as they are, with a
    // note.
    explicit ContentDecoder(const QList<QByteArray> &codings = {});
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // Whether there is anything it undoes: false for no coding and for codings left as they are.
    bool active() const { return !m_stages.empty(); }
    // The codings left as they are because one of them is unknown (all of them, in the order
    // they would be undone); empty when every coding is undone.
    QList<QByteArray> notDecoded() const { return m_passThrough ? m_names : QList<QByteArray>(); }
    // The codings undone, in the order they are undone ("br, gzip").
    const QList<QByteArray> &names() const { return m_names; }

    // Appends what `data` decodes to onto `out`; nothing once stopped.
    void feed(const char *data, qsizetype size, QByteArray *out);
    // The encoded input ended: a stream that had not ended is noted as cut short.
    void finish();

    bool stopped() const { return m_stopped; }
    // Why the decoding stopped (the note's text), kept after takeNote(); empty while it has not.
    const QByteArray &stopNote() const { return m_stopNote; }
    // The note of a fault or an unknown coding, once; empty when there is none (left).
    QByteArray takeNote();

    class Stage;

private:
    bool push(size_t stage, const char *data, qsizetype size, QByteArray *out);
    void stop(const QByteArray &note);

    std::vector<std::unique_ptr<Stage>> m_stages;
    QList<QByteArray> m_names;
    qint64 m_encoded = 0;
    qint64 m_decoded = 0;
    bool m_stopped = false;
    bool m_passThrough = false;
    QByteArray m_note;
    QByteArray m_stopNote;
};
