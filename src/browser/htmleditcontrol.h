#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class HiddenPageView;
class QWebEnginePage;
class ScriptResultReader;
class QWidget;

// The hidden HTML editing control: a page on the browser's profile (so loading the browser's
// address a second time is served from its cache) that loads an address and yields the body
// element's markup as the engine writes it out. It lies under the browser in the browser's
// rectangle and is never shown, and neither are the boxes its page's scripts ask for (they are
// dismissed at once). The page (and with it the engine) is created on the first LoadURL; Busy and
// NewDocument work without it. It only ever browses: there is no editing mode to switch.
class HtmlEditControl final : public QObject {
    Q_OBJECT
public:
    explicit HtmlEditControl(QObject *parent = nullptr);
    ~HtmlEditControl() override;

    // The browser's area: the page takes its size at each load. Set before the first LoadURL.
    void setHost(QWidget *host) { m_host = host; }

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

    bool hasEngine() const { return m_page != nullptr; }
    QWebEnginePage *page() const { return m_page; }

Q_SIGNALS:
    void DocumentComplete();

private:
    void ensurePage();
    void readBody(quint64 generation);
    void stopBodyRead();

    QPointer<QWidget> m_host;
    // Owned here; a host that goes first takes it along.
    QPointer<HiddenPageView> m_view;
    QWebEnginePage *m_page = nullptr;
    bool m_busy = false;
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
