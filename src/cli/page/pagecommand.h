#pragma once

#include "browser/alttriage.h"
#include "browser/pagelists.h"
#include "browser/pagemarks.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class AxeRun;
class LinkChecker;
class NodeCreators;
class ServedPageReader;
class QWidget;
class WebBrowser;

// One headless page load: the browser and the served reader (the document with scripts off, for
// the report's marks) load the address at the same time; the lists, the element records, axe's
// alt-text findings and the parsed body are all read from the browser's first finished document,
// so each resource of the page is asked once (a second page loading the same address waited on
// the engine's cache lock for a slow resource and then asked it again). When the served reader
// ended on another address than the browser (a page that changed its own address), it reads the
// browser's address again. When all are in hand the files are written; with the link check,
// every address the elements point at is checked next and its report is written last. Page boxes
// are dismissed at once with a line on standard error; a page that is not complete within the time
// bound fails. finished() reports the exit status. The body of the document read with scripts off
// is compared with the parsed body into script-changes.diff.
class PageCommand final : public QObject {
    Q_OBJECT
public:
    enum Status { Loaded = 0, Failed = 1, Usage = 2 };

    // timeoutMs 0 waits without a bound.
    PageCommand(const QString &address, const QString &outFolder, int timeoutMs,
                QObject *parent = nullptr);
    ~PageCommand() override;

    // Also check the links and write link-check.tsv.
    void setCheckLinks(bool check) { m_checkLinks = check; }
    // Each link check request's bound; LinkRules::requestTimeoutMs unless set.
    void setLinkTimeoutMs(int ms) { m_linkTimeoutMs = ms; }

    void start();

    // The files written into the output folder, each with its bytes.
    static QList<QPair<QString, QByteArray>> files(const PageLists &lists, const QByteArray &body);
    // The standard error line for a dismissed box: its kind and the first line of its text,
    // shortened.
    static QString dismissedLine(const QString &kind, const QString &text);

Q_SIGNALS:
    void finished(int status);

private:
    void documentComplete();
    void bodyRead(std::optional<QByteArray> body);
    void armTimeout();
    void dialogDismissed(const QString &kind, const QString &text);
    void finishIfReady();
    void fail(const QString &message);
    void checkLinks();
    void servedEnded(const std::optional<PageSnapshot> &snapshot, bool sameOnReload,
                     const QString &reason);
    // True when the served read is of the browser's document; otherwise starts it again for it.
    bool servedMatches();
    // Asks the engine, once, for the scripts of the records found made; true once they came.
    bool creatorsNamed();
    QByteArray report() const;
    // script-changes.diff: the body as served against the body after scripts, when both are in.
    bool writeScriptChanges();
    bool writeFile(const QString &name, const QByteArray &bytes);

    QString m_address;
    QString m_outFolder;
    int m_timeoutMs;
    QWidget *m_container;
    WebBrowser *m_browser;
    ServedPageReader *m_served;
    LinkChecker *m_checker = nullptr;
    bool m_checkLinks = false;
    int m_linkTimeoutMs = 0;
    bool m_done = false;
    int m_dismissed = 0;
    // The browser's address at its first finished document; empty before.
    QString m_location;
    std::optional<PageLists> m_lists;
    // The same document's element records, which the analyses read, and axe's findings on it.
    PageSnapshot m_snapshot;
    AxeRun *m_axe;
    std::optional<AltTriage::AxeResult> m_axeResult;
    QDateTime m_checkStarted;
    std::optional<QByteArray> m_body;
    bool m_bodyRead = false;
    // The document read with scripts off; m_servedDone also when that read failed.
    PageMarks::ScriptsOffRead m_servedRead;
    // The body element of that document as the engine writes it out.
    std::optional<QByteArray> m_servedBody;
    bool m_servedDone = false;
    // The engine named the scripts that made the records the marks found made.
    QPointer<NodeCreators> m_creators;
    bool m_creatorsNamed = false;
    // The served read was started for the browser's document, so its result stands as it is.
    bool m_servedForLocation = false;
};
