#pragma once

#include "browser/alttriage.h"

#include <QObject>
#include <QPointer>
#include <QString>

class BrowserPage;

// Runs axe-core's image rules (image-alt, input-image-alt, role-img-alt, image-redundant-alt,
// area-alt, svg-img-alt, object-alt) on a page's current document, in the isolated world the
// snapshot script read it in: the page's scripts cannot reach it, and each result is mapped to
// the element record the snapshot made for that element (a table the snapshot left in that
// world). axe is the vendored release of third_party/axe-core, built into the program.
class AxeRun final : public QObject {
    Q_OBJECT
public:
    explicit AxeRun(QObject *parent = nullptr);

    // Drops a run under way and starts one; read the snapshot of the document first. Its records
    // decide whether axe runs at all: its findings count only on records of the kinds it judges,
    // so a document without any (a page of a million links) gets the empty result without axe
    // walking every element of it. The result comes later either way.
    void start(BrowserPage *page, const ElementRecords &records);
    void stop();
    bool isRunning() const { return m_running; }

    // axe's set-up grows with the square of the document's elements (20,000 took it 3 s, 60,000
    // took 27 s, whichever rules ran): a larger document is not judged by axe, and the result
    // says why.
    static constexpr int maxElements = 30000;

    // The rules run, and the script that runs them: a promise of the result as JSON text.
    static const QList<QByteArray> &rules();
    static QString source();
    static QString runScript();
    static AltTriage::AxeResult fromJson(const QByteArray &json);

Q_SIGNALS:
    void finished(const AltTriage::AxeResult &result);

private:
    void finish(const AltTriage::AxeResult &result);

    QPointer<BrowserPage> m_page;
    QMetaObject::Connection m_ended;
    quint64 m_generation = 0;
    bool m_running = false;
};
