#pragma once

#include "browser/pagesnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class BrowserPage;
class ScriptResultReader;
class QWidget;

// Reads a document as served: a hidden page in a browser context of its own, with the page's
// scripts off, loads an address, and the snapshot script, which runs in an isolated world the
// setting does not reach, reads it. The read needs
// elements only: it runs once the document is parsed (DOMContentLoaded), not at the end of the
// load, so a resource only this page asks for (a stylesheet inside <noscript>) cannot hold it.
// One load: a document the server sends differently on each load is told apart from one a script
// changed by the engine's record of the browser's own load (PageMarks::confirm). Once the
// elements and the body are read the page is closed, its renderer with it; the next start makes
// a new one, laid out in the browser's rectangle.
class ServedPageReader final : public QObject {
    Q_OBJECT
public:
    explicit ServedPageReader(QObject *parent = nullptr);
    ~ServedPageReader() override;

    // The browser's area: the page takes its size at each start. Set before the first start.
    void setHost(QWidget *host) { m_host = host; }

    // Stops any read under way (it reports nothing) and starts one.
    void start(const QString &url);
    void stop();
    bool isRunning() const { return m_running; }
    // The address the last read ended at (after the server's relocations), fully encoded; empty
    // before the first.
    QString location() const { return m_location; }

    // The body element's markup of the document the last read() came from, as the engine writes
    // it out (the same writer as the browser's parsed body, so the two compare line by line), read
    // with it. The callback runs later on this thread, with nothing when that document has no body
    // or a newer read started meanwhile; it does not run when the context is gone by then.
    void readBody(QObject *context, std::function<void(const std::optional<QByteArray> &)> done);

Q_SIGNALS:
    // The read; sameOnReload is always true (one load).
    void read(const PageSnapshot &snapshot, bool sameOnReload);
    // The load failed or the document could not be read; the reason is one line.
    void failed(const QString &reason);

private:
    void load(const QUrl &url);
    void loaded(bool ok, int errorCode, const QString &errorText);
    void ensurePage();
    void readDocument();
    void snapshotRead(const std::optional<PageSnapshot> &snapshot);
    void fail(const QString &reason);
    void closePage();

    QPointer<QWidget> m_host;
    BrowserPage *m_page = nullptr;
    QPointer<ScriptResultReader> m_snapshotRead;
    quint64 m_generation = 0;
    bool m_running = false;
    // The current load has been read (or its read started).
    bool m_readStarted = false;
    // The page's load has started and not reported its end.
    bool m_loading = false;
    // A load was asked for and has not started: a document reported ready is of the one before.
    bool m_awaitingStart = false;
    // A load waiting for the end of the one before.
    QUrl m_nextLoad;
    // The body of the last read.
    std::optional<QByteArray> m_body;
    QString m_location;
};
