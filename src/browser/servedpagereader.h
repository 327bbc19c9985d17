#pragma once

#include "browser/pagelists.h"

#include <QObject>
#include <QString>

class BrowserPage;

// Reads a document as served: a hidden page on the browser's profile (so the second load is
// mostly served from its cache) with the page's scripts off loads an address, and the snapshot
// script, which runs in an isolated world the setting does not reach, reads it. The page is made
// on the first start and reused.
class ServedPageReader final : public QObject {
    Q_OBJECT
public:
    explicit ServedPageReader(QObject *parent = nullptr);

    // Stops any read under way (it reports nothing) and starts one.
    void start(const QString &url);
    void stop();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void read(const PageLists &lists);
    // The load failed or the document could not be read; the reason is one line.
    void failed(const QString &reason);

private:
    void loaded(bool ok, int errorCode, const QString &errorText);
    void fail(const QString &reason);

    BrowserPage *m_page = nullptr;
    quint64 m_generation = 0;
    bool m_running = false;
};
