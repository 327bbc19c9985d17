#pragma once

#include "browser/certificatetrust.h"
#include "browser/pagedialoghost.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>

class DevToolsSession;

// One page of the engine (a target of the program's Chromium) for the browser part. It never
// opens a window (every request for one, from window.open, a link with a target or a script's
// popup, is reported and refused), keeps the page's console output to itself, and shows the
// page's alert, confirm and prompt boxes through a dialog host; without a host the boxes are
// dismissed at once (an alert as read, a confirm as No, a prompt as cancelled). Downloads are
// refused. Our own scripts run in an isolated world of the page's document, which the page's
// scripts cannot see or reach. The target is made at the first load; until then nothing runs.
class BrowserPage final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The page's own scripts run (our isolated world runs either way).
        bool scripts = true;
        // Pictures, media and fonts are fetched.
        bool images = true;
        // A browser context of its own: its cache, cookies and storage apart from the others'.
        bool ownContext = false;
        // Run in the isolated world of every new top-level document before its parser starts.
        QString isolatedScriptAtCreation;
        // What the page's scripts do is recorded from each document's start: the engine keeps
        // the stack that created each node, and our world watches changed attributes and removed
        // elements (see PageScripts::watchScripts).
        bool watchScripts = false;
    };

    // The outcome of one top-level load.
    struct LoadResult {
        enum class Status { Succeeded, Failed, Stopped };
        Status status = Status::Succeeded;
        QUrl url;
        // The engine's network error (negative, as net::ERR_*) for a failed load.
        int errorCode = 0;
        // "net::ERR_CONNECTION_REFUSED" and the like.
        QString errorText;
        // The top-level document's HTTP status; 0 when it came from no HTTP server.
        int httpStatus = 0;
        bool certificateFault = false;
    };

    explicit BrowserPage(QObject *parent = nullptr);
    BrowserPage(const Options &options, QObject *parent);
    ~BrowserPage() override;

    // The host must outlive the page or be replaced by another (or null) first.
    void setDialogHost(PageDialogHost *host) { m_dialogHost = host; }

    void load(const QUrl &url);
    void stop();
    QUrl url() const { return m_url; }
    bool isLoading() const { return m_loading; }
    // The size the page lays its document out in (CSS pixels) and its pixel ratio.
    void setViewport(const QSize &size, qreal pixelRatio = 1.0);
    QSize viewport() const { return m_viewport; }

    // The engine's session of this page; null before the first load made it, and after the page
    // or the engine ended.
    DevToolsSession *session() const;
    // Runs `done` once the page's target exists (at once when it does), or with an error.
    void whenCreated(QObject *context, std::function<void(const QString &error)> done);

    // Runs an expression in the isolated world of the current top-level document. done gets its
    // value (by value, as JSON), or an undefined value when it could not run or threw; later, on
    // this thread, unless the context is gone. With awaitPromise a promise's settled value is
    // given.
    void runJavaScript(const QString &expression, QObject *context,
                       std::function<void(const QJsonValue &)> done, bool awaitPromise = false,
                       int timeoutMs = 60000);

    // The isolated world of the current top-level document: done gets its execution context id,
    // or 0 when there is none; later on this thread unless the context is gone.
    void withIsolatedWorld(QObject *context, std::function<void(int contextId)> done);

    // From now on reports documentReady() when a top-level document has been parsed
    // (DOMContentLoaded); the engine's own error pages are not reported.
    void reportDocumentReady() { m_reportsReady = true; }

    // Ends the renderer of the page as a crash would (tests of what follows a renderer's end).
    void crashRenderer();

    // Words for the end of a page's renderer, as rendererEnded gives them: status as the engine
    // names it ("crashed", "killed", "oom", ...).
    static QString rendererEndText(const QString &status, int exitCode);
    // The engine's network error code for its name ("net::ERR_ABORTED" is -3).
    static int networkErrorCode(const QString &errorText);

    // The title of a page's box: the page's address without its password, shortened to a bound.
    static QString dialogTitle(const QUrl &page);

    // The trust every engine page judges certificate faults by; the system's store unless
    // replaced (tests cannot change the system's store).
    static void setCertificateTrust(const CertificateTrust &trust);
    static const CertificateTrust &certificateTrust();

Q_SIGNALS:
    // The page's target exists and answers.
    void created();
    void loadStarted();
    void loadProgress(int percent);
    void loadFinished(const BrowserPage::LoadResult &result);
    void urlChanged(const QUrl &url);
    // A certificate fault was refused; description is in words.
    void certificateRefused(const QString &description);
    // A request for a new window; it has already been refused.
    void newWindowRefused();
    // A box was dismissed without being shown; kind is "alert", "confirm" or "prompt".
    void dialogDismissed(const QString &kind, const QString &text);
    // The current top-level document has been parsed; see reportDocumentReady().
    void documentReady();
    // The page's renderer ended (a crash, out of memory on a huge document, killed): its document
    // is gone and no script of it answers. A load under way reports no end.
    void rendererEnded(const QString &reason);
    // The page could not be made, or the engine that held it ended.
    void engineFailed(const QString &reason);

private:
    void ensureTarget();
    void failCreation(const QString &error);
    void setUp(DevToolsSession *session);
    void applyViewport();
    void ready();
    void navigate(const QUrl &url);
    void startLoad();
    void onEvent(const QString &method, const QJsonObject &params);
    void onBrowserEvent(const QString &method, const QJsonObject &params);
    void rendererGone(const QString &reason);
    void finishLoad();
    void handleDialog(const QJsonObject &params);
    void handleCertificateError(const QJsonObject &params);
    PageDialogHost::Answer showDialog(PageDialogHost::Kind kind, const QString &text,
                                      const QString &value);
    void setProgress(int percent);

    Options m_options;
    QPointer<DevToolsSession> m_session;
    // The browser context of its own, once made.
    QString m_contextId;
    bool m_creating = false;
    // Made, and its set-up not all answered yet.
    bool m_settingUp = false;
    QString m_createError;
    QList<std::function<void(const QString &)>> m_whenCreated;
    QList<QPointer<QObject>> m_whenCreatedContexts;
    QUrl m_pendingLoad;
    QUrl m_url;
    QSize m_viewport{1024, 768};
    qreal m_pixelRatio = 1.0;
    PageDialogHost *m_dialogHost = nullptr;
    int m_dialogsThisLoad = 0;
    bool m_dialogsStopped = false;
    bool m_reportsReady = false;

    // The load under way.
    bool m_loading = false;
    // Loads started so far.
    quint64 m_loads = 0;
    QString m_documentRequest;
    QString m_failure;
    int m_httpStatus = 0;
    bool m_certificateFault = false;
    int m_requestsStarted = 0;
    int m_requestsDone = 0;
    int m_progress = 0;
    bool m_rendererGone = false;
    // The top-level document is the engine's own error page.
    bool m_errorPage = false;
    // Authority faults judged during this load, per host and port.
    QHash<QString, bool> m_certificateVerdicts;
    // The engine's name of a certificate fault refused during this load.
    QString m_refusedCertificate;
    // The isolated world of the current document; 0 until made for it.
    int m_worldId = 0;
    quint64 m_document = 0;
};

Q_DECLARE_METATYPE(BrowserPage::LoadResult)
