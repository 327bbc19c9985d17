#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class BrowserPage;
class ScriptResultReader;
class QWidget;

// The hidden HTML editing control: yields the body element's markup of an address's document as
// the engine writes it out. When the browser's page holds that document, finished, the body is
// read from it: the same document the lists come from, and no second request to the server.
// Otherwise a page of its own loads the address, laid out in the browser's rectangle and never
// shown, its boxes dismissed at once. That page (and with it the engine) is created on the first
// such load; Busy and NewDocument work without it. It only ever browses: there is no editing mode
// to switch.
class HtmlEditControl final : public QObject {
    Q_OBJECT
public:
    explicit HtmlEditControl(QObject *parent = nullptr);
    ~HtmlEditControl() override;

    // The browser's area: the page takes its size at each load. Set before the first LoadURL.
    void setHost(QWidget *host) { m_host = host; }
    // The browser's page, read when it holds the document asked for.
    void setSourcePage(BrowserPage *page) { m_source = page; }

    // Busy turns true at once; DocumentComplete follows once the body's markup has been read.
    void LoadURL(const QString &url);
    // Drops the current document and any load under way; that load reports no completion.
    void NewDocument();
    // True from LoadURL until its DocumentComplete (or a NewDocument).
    bool Busy() const { return m_busy; }

    // body.outerHTML of the last completed load, as UTF-8. Throws when that document had no body
    // to read, or its renderer ended before the body was read (a DocumentComplete all the same).
    const QByteArray &bodyOuterHtml() const;
    bool hasBody() const { return m_hasBody; }
    // The page the last body was read from: the browser's page, or its own.
    BrowserPage *bodyPage() const { return m_hasBody ? m_reading.data() : nullptr; }

    bool hasEngine() const { return m_page != nullptr; }
    // Its own page; null until an address the browser's page does not hold was loaded.
    BrowserPage *page() const { return m_page; }

Q_SIGNALS:
    void DocumentComplete();

private:
    void ensurePage();
    void readBody(BrowserPage *page, quint64 generation);
    void stopBodyRead();
    void watch(BrowserPage *page);

    QPointer<QWidget> m_host;
    QPointer<BrowserPage> m_source;
    BrowserPage *m_page = nullptr;
    // The page the current load's body is read from, whose renderer's end ends the wait.
    QPointer<BrowserPage> m_reading;
    QMetaObject::Connection m_readingEnded;
    QMetaObject::Connection m_engineFailed;
    bool m_busy = false;
    // Its own page was asked to load and has not started that load: an end reported meanwhile
    // is the previous load's.
    bool m_awaitingStart = false;
    bool m_hasBody = false;
    QByteArray m_body;
    // Why the last load has no body, when it is known.
    QString m_failure;
    // The body's markup on its way over, in pieces.
    QPointer<ScriptResultReader> m_bodyRead;
    // Every LoadURL and NewDocument starts a new generation; late callbacks of older ones are
    // dropped.
    quint64 m_generation = 0;
};
