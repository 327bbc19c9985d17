#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class BrowserPage;

// Hands a script's string value over from a page in pieces: one protocol message of 64 MB, parsed
// and converted to UTF-8 on the window's thread in one go, would hold the window for seconds, and
// the protocol client refuses messages that large. A value longer than one piece stays in the
// page's isolated world (out of reach of the page's own scripts) and is read back a piece per turn
// of the event loop, each piece ending before a surrogate pair's second half, so the pieces' UTF-8
// is byte for byte the UTF-8 of the whole value.
class ScriptResultReader final : public QObject {
    Q_OBJECT
public:
    // UTF-16 units per piece: 2 MB of text, converted in a few milliseconds.
    static constexpr qsizetype pieceUnits = qsizetype(1) << 20;

    using Done = std::function<void(std::optional<QByteArray>)>;

    // Runs `expression` on the page in the isolated application world. `done` gets the value as
    // UTF-8 when it is a string and nothing otherwise (no value, a failed run, a page that went
    // meanwhile, a renderer that ended). It runs later, on this thread, unless the reader was
    // stopped or the context is gone. The reader is a child of the context and deletes itself once
    // done has run.
    static ScriptResultReader *read(BrowserPage *page, const QString &expression, QObject *context,
                                    Done done, qsizetype units = pieceUnits);

    // Nothing more is read and done does not run; the value held in the page is let go.
    void stop();

private:
    ScriptResultReader(BrowserPage *page, QObject *context, Done done, qsizetype units);
    void start(const QString &expression);
    void readPiece();
    void finish(std::optional<QByteArray> value);
    QString storeExpression() const;

    QPointer<BrowserPage> m_page;
    Done m_done;
    qsizetype m_units;
    quint64 m_id;
    qsizetype m_length = 0;
    qsizetype m_read = 0;
    QByteArray m_value;
    bool m_stopped = false;
};
