/*
 * Drives one page of the engine over the DevTools protocol and turns the protocol's events into
 * load, progress, dialog and certificate signals. The target is made at first need: ensureTarget()
 * leads to setUp() and, once each counted set-up command is answered, to ready(), which serves the
 * waiting callbacks and the pending load. Until then session() is null, which makes load() wait
 * and other calls do nothing or report no page. Events drive startLoad() and finishLoad(), while
 * m_loads and m_document let late replies notice that their load or document has been replaced.
 * Scripts of ours run through runJavaScript() in an isolated world made anew for each document.
 */
#include "browser/browserpage.h"

#include "browser/pagescripts.h"
#include "browser/scriptprovenance.h"
#include "engine/devtoolsconnection.h"
#include "engine/devtoolssession.h"
#include "engine/engine.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace {

// A data: address can be megabytes long; a title shows its beginning.
constexpr int maxTitleAddress = 200;

// Every script of ours runs in this world of the page's document; the page's own scripts run
// in another and never see it.
const QString isolatedWorld = QStringLiteral("vantorel");

// The engine's network error for "net::ERR_ABORTED": a load stopped or replaced by another one.
constexpr int abortedError = -3;

QString kindName(PageDialogHost::Kind kind) {
    switch (kind) {
    case PageDialogHost::Kind::Alert:
        return QStringLiteral("alert");
    case PageDialogHost::Kind::Confirm:
        return QStringLiteral("confirm");
    case PageDialogHost::Kind::Prompt:
        break;
    }
    return QStringLiteral("prompt");
}

// Made at first use and shared by all pages of the process, so a change through
// setCertificateTrust() holds for every page's later handshakes. Verdicts a page has already
// stored stay until its next load.
CertificateTrust &trust() {
    static CertificateTrust shared;
    return shared;
}

// What a refused certificate fault means, in the words the program has always shown.
QString certificateDescription(const QString &error) {
    static const QHash<QString, QString> words{
        {QStringLiteral("ERR_CERT_AUTHORITY_INVALID"),
         QStringLiteral("Server's certificate is not trusted.")},
        {QStringLiteral("ERR_CERT_COMMON_NAME_INVALID"),
         QStringLiteral("Server's certificate does not match the URL.")},
        {QStringLiteral("ERR_CERT_DATE_INVALID"),
         QStringLiteral("Server's certificate has expired or is not yet valid.")},
        {QStringLiteral("ERR_CERT_REVOKED"),
         QStringLiteral("Server's certificate has been revoked.")},
        {QStringLiteral("ERR_CERT_WEAK_KEY"),
         QStringLiteral("Server's certificate has a weak key.")},
        {QStringLiteral("ERR_CERT_WEAK_SIGNATURE_ALGORITHM"),
         QStringLiteral("Server's certificate is signed with a weak algorithm.")},
        {QStringLiteral("ERR_CERT_INVALID"), QStringLiteral("Server's certificate is invalid.")},
    };
    // Works with or without the prefix: "net::ERR_CERT_REVOKED" and "ERR_CERT_REVOKED" find the
    // same words, and a name not in the table gets the general sentence.
    QString name = error;
    name.remove(QStringLiteral("net::"));
    return words.value(name, QStringLiteral("Server's certificate is not accepted."));
}

} // namespace

// The parameter hides the function of the same name, hence the leading colons in the body.
void BrowserPage::setCertificateTrust(const CertificateTrust &trust) {
    ::trust() = trust;
}

const CertificateTrust &BrowserPage::certificateTrust() {
    return trust();
}

QString BrowserPage::rendererEndText(const QString &status, int exitCode) {
    QString how = QStringLiteral("ended");
    if (status == QLatin1String("crashed"))
        how = QStringLiteral("crashed");
    else if (status == QLatin1String("killed"))
        how = QStringLiteral("was killed");
    else if (status == QLatin1String("oom"))
        how = QStringLiteral("ran out of memory");
    else if (status.startsWith(QLatin1String("abnormal")) ||
             status == QLatin1String("failed to launch"))
        how = QStringLiteral("ended abnormally");
    return QStringLiteral("the engine's renderer of the page %1 (exit code %2)")
        .arg(how)
        .arg(exitCode);
}

// The text is trimmed and loses its prefix before the lookup: "net::ERR_ABORTED" gives -3. An
// unknown name gives -2, the code of ERR_FAILED, so a failure never comes out as 0.
int BrowserPage::networkErrorCode(const QString &errorText) {
    static const QHash<QString, int> codes{
        {QStringLiteral("ERR_FAILED"), -2},
        {QStringLiteral("ERR_ABORTED"), -3},
        {QStringLiteral("ERR_FILE_NOT_FOUND"), -6},
        {QStringLiteral("ERR_TIMED_OUT"), -7},
        {QStringLiteral("ERR_ACCESS_DENIED"), -10},
        {QStringLiteral("ERR_BLOCKED_BY_CLIENT"), -20},
        {QStringLiteral("ERR_BLOCKED_BY_RESPONSE"), -27},
        {QStringLiteral("ERR_CONNECTION_CLOSED"), -100},
        {QStringLiteral("ERR_CONNECTION_RESET"), -101},
        {QStringLiteral("ERR_CONNECTION_REFUSED"), -102},
        {QStringLiteral("ERR_CONNECTION_ABORTED"), -103},
        {QStringLiteral("ERR_CONNECTION_FAILED"), -104},
        {QStringLiteral("ERR_NAME_NOT_RESOLVED"), -105},
        {QStringLiteral("ERR_INTERNET_DISCONNECTED"), -106},
        {QStringLiteral("ERR_SSL_PROTOCOL_ERROR"), -107},
        {QStringLiteral("ERR_ADDRESS_INVALID"), -108},
        {QStringLiteral("ERR_ADDRESS_UNREACHABLE"), -109},
        {QStringLiteral("ERR_SSL_VERSION_OR_CIPHER_MISMATCH"), -113},
        {QStringLiteral("ERR_CONNECTION_TIMED_OUT"), -118},
        {QStringLiteral("ERR_CERT_COMMON_NAME_INVALID"), -200},
        {QStringLiteral("ERR_CERT_DATE_INVALID"), -201},
        {QStringLiteral("ERR_CERT_AUTHORITY_INVALID"), -202},
        {QStringLiteral("ERR_CERT_REVOKED"), -206},
        {QStringLiteral("ERR_CERT_INVALID"), -207},
        {QStringLiteral("ERR_INVALID_URL"), -300},
        {QStringLiteral("ERR_DISALLOWED_URL_SCHEME"), -301},
        {QStringLiteral("ERR_UNKNOWN_URL_SCHEME"), -302},
        {QStringLiteral("ERR_TOO_MANY_REDIRECTS"), -310},
        {QStringLiteral("ERR_UNSAFE_PORT"), -312},
        {QStringLiteral("ERR_EMPTY_RESPONSE"), -324},
        {QStringLiteral("ERR_INVALID_HTTP_RESPONSE"), -370},
    };
    QString name = errorText.trimmed();
    name.remove(QStringLiteral("net::"));
    return codes.value(name, -2);
}

BrowserPage::BrowserPage(QObject *parent) : BrowserPage(Options(), parent) {}

BrowserPage::BrowserPage(const Options &options, QObject *parent)
    : QObject(parent), m_options(options) {}

// Nothing waits for an answer to these commands, as the object is going away. The context is
// disposed of only when this page made one, since m_contextId is empty otherwise; after the
// session has ended there is no target left to close.
BrowserPage::~BrowserPage() {
    if (!m_session || m_session->isEnded())
        return;
    if (DevToolsConnection *connection = Engine::instance()->connection()) {
        connection->send(QStringLiteral("Target.closeTarget"),
                         {{QStringLiteral("targetId"), m_session->targetId()}});
        if (!m_contextId.isEmpty())
            connection->send(QStringLiteral("Target.disposeBrowserContext"),
                             {{QStringLiteral("browserContextId"), m_contextId}});
    }
}

// Null also while the set-up is still being answered, so that no command can overtake it. Code
// that belongs to the set-up itself has to use m_session directly.
DevToolsSession *BrowserPage::session() const {
    return m_session && !m_session->isEnded() && !m_settingUp ? m_session.data() : nullptr;
}

QString BrowserPage::dialogTitle(const QUrl &page) {
    QString address = page.toDisplayString(QUrl::RemovePassword);
    // A longer address is cut to 199 characters plus the ellipsis, 200 in all.
    if (address.size() > maxTitleAddress)
        address = address.left(maxTitleAddress - 1) + QChar(0x2026);
    return QStringLiteral("The page at %1 says").arg(address);
}

// The callback gets an empty string once the page is ready, or the error when it could not be
// made. On a page that is ready it still runs from the event loop, never inside this call. It is
// dropped when its context has been destroyed, and also when the context is null, unlike in
// runJavaScript().
void BrowserPage::whenCreated(QObject *context, std::function<void(const QString &)> done) {
    if (session()) {
        QPointer<QObject> guard(context);
        QTimer::singleShot(0, this, [guard, done] {
            if (guard)
                done(QString());
        });
        return;
    }
    // The two lists run in parallel: a callback and its context share an index, so they must be
    // filled and emptied together.
    m_whenCreated.append(std::move(done));
    m_whenCreatedContexts.append(context);
    ensureTarget();
}

// Only one creation runs at a time. m_creating covers the wait for the engine's answer and
// m_settingUp the wait for the set-up commands; a call in either phase, or with a page ready, does
// nothing.
void BrowserPage::ensureTarget() {
    if (session() || m_creating || m_settingUp)
        return;
    m_creating = true;
    auto make = [this](const QString &contextId) {
        Engine::instance()->createPage(contextId, this,
                                       [this](DevToolsSession *session, const QString &error) {
                                           m_creating = false;
                                           if (!session) {
                                               failCreation(error);
                                               return;
                                           }
                                           setUp(session);
                                       });
    };
    // A context of our own is made once and kept for as long as m_contextId holds it. Without the
    // ownContext option the id is empty, and the page is created with that empty id.
    if (!m_options.ownContext || !m_contextId.isEmpty()) {
        make(m_contextId);
        return;
    }
    Engine::instance()->createBrowserContext(this,
                                             [this, make](const QString &id, const QString &error) {
                                                 if (id.isEmpty()) {
                                                     m_creating = false;
                                                     failCreation(error);
                                                     return;
                                                 }
                                                 m_contextId = id;
                                                 make(id);
                                             });
}

// The lists are moved out before any callback runs, so a callback may call whenCreated() again: it
// joins a fresh list and starts a new attempt instead of changing the list being walked. The
// pending address is given up as well, so a later success does not load it unasked.
void BrowserPage::failCreation(const QString &error) {
    const QList<std::function<void(const QString &)>> waiting = std::exchange(m_whenCreated, {});
    const QList<QPointer<QObject>> contexts = std::exchange(m_whenCreatedContexts, {});
    m_pendingLoad = QUrl();
    for (qsizetype i = 0; i < waiting.size(); ++i)
        if (contexts.at(i))
            waiting.at(i)(error);
    Q_EMIT engineFailed(error);
}

void BrowserPage::setUp(DevToolsSession *session) {
    m_session = session;
    // Keeps session() null until ready(), although m_session is already set and in use here.
    m_settingUp = true;
    m_rendererGone = false;
    m_worldId = 0;
    connect(session, &DevToolsSession::event, this,
            [this](const QString &method, const QJsonObject &params) { onEvent(method, params); });
    connect(session, &DevToolsSession::ended, this, [this](const QString &reason) {
        // The engine ended (or the target went): a new one is made at the next load.
        m_contextId.clear();
        // The order matters: rendererGone() still needs m_session to fail the commands waiting on
        // it, and failCreation() comes last, when the old session and the set-up flag are gone, so
        // that a callback asking for a page again gets a new target.
        const bool settingUp = std::exchange(m_settingUp, false);
        rendererGone(reason);
        m_session = nullptr;
        if (settingUp)
            failCreation(reason);
    });
    // The session is the connection's context, so the connection goes with it; a page that gets a
    // second session does not hear each browser event twice.
    connect(Engine::instance(), &Engine::browserEvent, session,
            [this](const QString &method, const QJsonObject &params) {
                onBrowserEvent(method, params);
            });
    // The page is told nothing else until every part of its set-up has been answered: a
    // navigation that overtook them crashed the new page's renderer now and then.
    auto remaining = std::make_shared<int>(0);
    // Counts a command before sending it and counts it off at its reply. The reply's outcome is
    // not looked at, so a command the engine refuses does not hold the page up. The counter is
    // shared because the replies arrive after setUp() has returned.
    const auto send = [this, session, remaining](const char *method,
                                                 const QJsonObject &params = {}) {
        ++*remaining;
        session->send(QLatin1String(method), params, this,
                      [this, remaining](const DevToolsReply &) {
                          if (--*remaining == 0)
                              ready();
                      });
    };
    send("Page.enable");
    // Response bodies are not ours to keep: the smallest buffers the engine takes.
    send("Network.enable", {{QStringLiteral("maxTotalBufferSize"), 1024},
                            {QStringLiteral("maxResourceBufferSize"), 1024}});
    send("Inspector.enable");
    send("Security.enable");
    send("Security.setOverrideCertificateErrors", {{QStringLiteral("override"), true}});
    // A page's file chooser is never shown; the page gets no file.
    send("Page.setInterceptFileChooserDialog", {{QStringLiteral("enabled"), true}});
    QJsonObject downloads{{QStringLiteral("behavior"), QStringLiteral("deny")}};
    if (!m_contextId.isEmpty())
        downloads.insert(QStringLiteral("browserContextId"), m_contextId);
    // This is a command to the browser, not to the page, so it goes over the connection and is not
    // among those ready() waits for. Without a context id it applies to the default context.
    Engine::instance()->connection()->send(QStringLiteral("Browser.setDownloadBehavior"),
                                           downloads);
    send("Emulation.setFocusEmulationEnabled", {{QStringLiteral("enabled"), true}});
    // The engine reads the hints it is to tell while its first page is made; the page waits for
    // them, as its first request carries them.
    ++*remaining;
    Engine::instance()->withClientHints(session, [this, send, remaining](const QJsonObject &hints) {
        // The override is sent before the hints' own count is taken off, so the counter cannot
        // reach zero between them. If only the hints are outstanding it goes 1, 2, 1, and reaches
        // 0 with the reply to the override.
        if (!hints.isEmpty())
            send("Emulation.setUserAgentOverride",
                 {{QStringLiteral("userAgent"), Engine::instance()->binary().userAgent()},
                  {QStringLiteral("userAgentMetadata"), hints}});
        if (--*remaining == 0)
            ready();
    });
    if (!m_options.scripts)
        send("Emulation.setScriptExecutionDisabled", {{QStringLiteral("value"), true}});
    // Only these three kinds of request are paused, and onEvent() fails each one it is told of;
    // documents, style sheets and scripts pass untouched.
    if (!m_options.images)
        send("Fetch.enable",
             {{QStringLiteral("patterns"),
               QJsonArray{QJsonObject{{QStringLiteral("resourceType"), QStringLiteral("Image")}},
                          QJsonObject{{QStringLiteral("resourceType"), QStringLiteral("Media")}},
                          QJsonObject{{QStringLiteral("resourceType"), QStringLiteral("Font")}}}}});
    if (m_options.watchScripts) {
        // Both before the first document: a node's stack is kept only when made after this.
        send("DOM.enable");
        send("DOM.setNodeStackTracesEnabled", {{QStringLiteral("enable"), true}});
        send("Page.addScriptToEvaluateOnNewDocument",
             {{QStringLiteral("source"), PageScripts::watchScripts(ScriptProvenance::maxChanges)},
              {QStringLiteral("worldName"), isolatedWorld}});
    }
    // Uses the same world name as runJavaScript(), so what this script leaves behind is meant for
    // our later scripts and stays out of the page's reach.
    if (!m_options.isolatedScriptAtCreation.isEmpty())
        send("Page.addScriptToEvaluateOnNewDocument",
             {{QStringLiteral("source"), m_options.isolatedScriptAtCreation},
              {QStringLiteral("worldName"), isolatedWorld}});
    // Sent here and not through applyViewport(), which does nothing while session() is still null.
    send("Emulation.setDeviceMetricsOverride", {{QStringLiteral("width"), m_viewport.width()},
                                                {QStringLiteral("height"), m_viewport.height()},
                                                {QStringLiteral("deviceScaleFactor"), m_pixelRatio},
                                                {QStringLiteral("mobile"), false}});
}

void BrowserPage::ready() {
    // Cleared first, as session() would otherwise still be null for the callbacks and the slots of
    // created(). The pending load comes after them, so they can prepare the page before its first
    // document is requested.
    m_settingUp = false;
    const QList<std::function<void(const QString &)>> waiting = std::exchange(m_whenCreated, {});
    const QList<QPointer<QObject>> contexts = std::exchange(m_whenCreatedContexts, {});
    for (qsizetype i = 0; i < waiting.size(); ++i)
        if (contexts.at(i))
            waiting.at(i)(QString());
    Q_EMIT created();
    if (m_pendingLoad.isValid())
        navigate(std::exchange(m_pendingLoad, QUrl()));
}

void BrowserPage::setViewport(const QSize &size, qreal pixelRatio) {
    // An empty size, as a widget not yet laid out may have, is ignored and the last usable one
    // stays.
    if (size.isEmpty())
        return;
    if (size == m_viewport && qFuzzyCompare(pixelRatio, m_pixelRatio))
        return;
    m_viewport = size;
    m_pixelRatio = pixelRatio;
    applyViewport();
}

void BrowserPage::applyViewport() {
    if (DevToolsSession *s = session())
        s->send(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                {{QStringLiteral("width"), m_viewport.width()},
                 {QStringLiteral("height"), m_viewport.height()},
                 {QStringLiteral("deviceScaleFactor"), m_pixelRatio},
                 {QStringLiteral("mobile"), false}});
}

void BrowserPage::load(const QUrl &url) {
    if (!session()) {
        // Only the latest address is kept: of two loads requested before the page is ready, the
        // second alone is navigated to.
        m_pendingLoad = url;
        ensureTarget();
        return;
    }
    navigate(url);
}

// Uses m_session without a check, so it may be called only when session() is not null, as load()
// and ready() make sure.
void BrowserPage::navigate(const QUrl &url) {
    const quint64 document = m_document;
    // The load this navigation starts is the next one; a reply that comes after a later load
    // started (the navigation was replaced) is none of that load's business.
    const quint64 loads = m_loads;
    m_session->send(QStringLiteral("Page.navigate"),
                    {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}}, this,
                    [this, url, document, loads](const DevToolsReply &reply) {
                        // The engine can answer the command successfully and still name a network
                        // error in errorText, so both places are read.
                        const QString error =
                            reply.ok ? reply.result.value(QLatin1String("errorText")).toString()
                                     : reply.error;
                        // With m_loads at 3 when the command is sent, this navigation's own start
                        // makes it 4. A 5 means that another load has begun since, and the error
                        // is not for that one.
                        if (error.isEmpty() || m_loads > loads + 1)
                            return;
                        // The load is still running, so its failure is only noted for finishLoad()
                        // to report. A failure already recorded from the network events is kept.
                        if (m_loading) {
                            if (m_failure.isEmpty())
                                m_failure = error;
                            return;
                        }
                        // Refused before anything started (an address the engine will not load):
                        // a load of its own that failed at once. One that started has ended, and
                        // reported its end already.
                        if (document != m_document || !reply.ok || m_loads != loads)
                            return;
                        // The order is fixed: startLoad() clears m_failure, and finishLoad() reads
                        // both m_failure and m_url, so they are set between the two. A text
                        // without the "net::" prefix counts as an invalid address, which gives the
                        // code -300.
                        startLoad();
                        m_failure = error.startsWith(QLatin1String("net::"))
                                        ? error
                                        : QStringLiteral("net::ERR_INVALID_URL");
                        m_url = url;
                        finishLoad();
                    });
}

void BrowserPage::stop() {
    if (DevToolsSession *s = session())
        s->send(QStringLiteral("Page.stopLoading"));
}

void BrowserPage::crashRenderer() {
    if (DevToolsSession *s = session())
        s->send(QStringLiteral("Page.crash"));
}

// Within a load progress only rises: at 60, a computed 46 is dropped. startLoad() sets m_progress
// back directly, so that its first step to 10 gets through.
void BrowserPage::setProgress(int percent) {
    if (percent <= m_progress && percent != 0)
        return;
    m_progress = percent;
    Q_EMIT loadProgress(percent);
}

void BrowserPage::startLoad() {
    if (m_loading) {
        // A new load replaces the one under way, which ends first, so starts and ends pair up.
        m_loading = false;
        LoadResult stopped;
        stopped.status = LoadResult::Status::Stopped;
        stopped.url = m_url;
        Q_EMIT loadFinished(stopped);
    }
    m_loading = true;
    ++m_loads;
    // A new load means a live renderer again; without this reset its end would not be reported, as
    // rendererGone() speaks only once.
    m_rendererGone = false;
    m_documentRequest.clear();
    m_failure.clear();
    m_httpStatus = 0;
    m_requestsStarted = 0;
    m_requestsDone = 0;
    m_progress = 0;
    m_certificateVerdicts.clear();
    m_refusedCertificate.clear();
    m_dialogsThisLoad = 0;
    m_dialogsStopped = false;
    // A box of the previous document has nothing left to answer.
    if (m_dialogHost)
        m_dialogHost->dismissAll();
    Q_EMIT loadStarted();
    setProgress(10);
}

// Runs once per load: a stop event that comes after the load was ended already, here or by
// rendererGone(), finds m_loading false and changes nothing.
void BrowserPage::finishLoad() {
    if (!m_loading)
        return;
    m_loading = false;
    // A refused certificate shows up as an aborted request. If the refusal was
    // "net::ERR_CERT_DATE_INVALID" and the request ended with "net::ERR_ABORTED", the result
    // carries -201 and Failed instead of -3 and Stopped. Any other failure is kept.
    if (!m_refusedCertificate.isEmpty() &&
        (m_failure.isEmpty() || networkErrorCode(m_failure) == abortedError))
        m_failure = m_refusedCertificate;
    LoadResult result;
    result.url = m_url;
    result.httpStatus = m_httpStatus;
    // An HTTP error such as 404 is no failure here: m_failure stays empty, the progress reaches
    // 100, and only httpStatus tells of it.
    if (!m_failure.isEmpty()) {
        result.errorCode = networkErrorCode(m_failure);
        result.errorText = m_failure;
        result.status = result.errorCode == abortedError ? LoadResult::Status::Stopped
                                                         : LoadResult::Status::Failed;
        result.certificateFault = m_failure.contains(QLatin1String("ERR_CERT_"));
    } else {
        setProgress(100);
    }
    Q_EMIT loadFinished(result);
}

void BrowserPage::onEvent(const QString &method, const QJsonObject &params) {
    const QString target = m_session ? m_session->targetId() : QString();
    // The engine gives a page's main frame the same id as its target, so this comparison keeps the
    // events of embedded frames out.
    const auto mainFrame = [&params, &target] {
        return params.value(QLatin1String("frameId")).toString() == target;
    };
    if (method == QLatin1String("Page.frameStartedNavigating")) {
        // A jump within the document, to a fragment for example, loads nothing; it is handled as
        // Page.navigatedWithinDocument below.
        if (mainFrame() && params.value(QLatin1String("navigationType")).toString() !=
                               QLatin1String("sameDocument"))
            startLoad();
    } else if (method == QLatin1String("Page.frameStartedLoading")) {
        // Catches a load that was not announced by the navigating event. If that event has already
        // started the load, m_loading keeps it from being started, and counted, twice.
        if (mainFrame() && !m_loading)
            startLoad();
    } else if (method == QLatin1String("Page.frameStoppedLoading")) {
        if (mainFrame())
            finishLoad();
    } else if (method == QLatin1String("Page.frameNavigated")) {
        const QJsonObject frame = params.value(QLatin1String("frame")).toObject();
        // Only an embedded frame has a parent; its new document must not change the page's address
        // or invalidate the page's isolated world.
        if (frame.contains(QLatin1String("parentId")))
            return;
        // Replies asked for under the old number can now see that their document is gone. The
        // world's id is dropped with it, because an execution context does not outlive its
        // document.
        ++m_document;
        m_worldId = 0;
        // The protocol reports the fragment apart from the address, so the two are joined before
        // they are compared with m_url.
        QString address = frame.value(QLatin1String("url")).toString() +
                          frame.value(QLatin1String("urlFragment")).toString();
        // The engine's error page stands for the address that failed.
        if (address.startsWith(QLatin1String("chrome-error:")))
            address = frame.value(QLatin1String("unreachableUrl")).toString();
        // Remembered so that the engine's own error page is not announced through documentReady().
        m_errorPage =
            frame.value(QLatin1String("url")).toString().startsWith(QLatin1String("chrome-error:"));
        const QUrl url(address);
        if (url != m_url) {
            m_url = url;
            Q_EMIT urlChanged(url);
        }
        setProgress(30);
    } else if (method == QLatin1String("Page.windowOpen")) {
        // Every new window is refused by the engine itself (a script's before it is made, as a
        // browser's pop-up blocker does); a user's click is said, as that is what a user asked.
        if (params.value(QLatin1String("userGesture")).toBool())
            Q_EMIT newWindowRefused();
    } else if (method == QLatin1String("Page.navigatedWithinDocument")) {
        if (mainFrame()) {
            m_url = QUrl(params.value(QLatin1String("url")).toString());
            Q_EMIT urlChanged(m_url);
        }
    } else if (method == QLatin1String("Page.domContentEventFired")) {
        setProgress(60);
        if (m_reportsReady && !m_errorPage)
            Q_EMIT documentReady();
    } else if (method == QLatin1String("Network.requestWillBeSent")) {
        ++m_requestsStarted;
        // A redirect is reported as a further request with the same id, so what was noted for the
        // previous hop is cleared and the last hop decides. Documents of embedded frames fail the
        // main frame test.
        if (params.value(QLatin1String("type")).toString() == QLatin1String("Document") &&
            mainFrame()) {
            m_documentRequest = params.value(QLatin1String("requestId")).toString();
            m_failure.clear();
            m_httpStatus = 0;
        }
    } else if (method == QLatin1String("Network.responseReceived")) {
        if (params.value(QLatin1String("requestId")).toString() == m_documentRequest)
            m_httpStatus = params.value(QLatin1String("response"))
                               .toObject()
                               .value(QLatin1String("status"))
                               .toInt();
    } else if (method == QLatin1String("Network.loadingFinished") ||
               method == QLatin1String("Network.loadingFailed")) {
        ++m_requestsDone;
        // Only the main document's request can fail the load; a missing image just counts as done.
        if (method == QLatin1String("Network.loadingFailed") &&
            params.value(QLatin1String("requestId")).toString() == m_documentRequest)
            m_failure = params.value(QLatin1String("errorText")).toString();
        // Requests move the bar from 30 to at most 95. With 4 of 8 done it is 30 + 260 / 8 = 62 in
        // whole numbers; if 8 more then start, the 46 computed next is ignored by setProgress().
        // The check for zero avoids a division by it, and min() holds when more ends than starts
        // were counted.
        if (m_loading && m_requestsStarted > 0)
            setProgress(30 + 65 * std::min(m_requestsDone, m_requestsStarted) / m_requestsStarted);
    } else if (method == QLatin1String("Page.loadEventFired")) {
        setProgress(95);
    } else if (method == QLatin1String("Page.javascriptDialogOpening")) {
        // A box shown runs an event loop of its own: never inside the delivery of a message. One
        // dismissed unseen is answered at once, so a page's alert loop costs one round trip each.
        if (!m_dialogHost || m_dialogsStopped)
            handleDialog(params);
        else
            QTimer::singleShot(0, this, [this, params] { handleDialog(params); });
    } else if (method == QLatin1String("Security.certificateError")) {
        handleCertificateError(params);
    } else if (method == QLatin1String("Fetch.requestPaused")) {
        // A paused request waits until it is answered, so each must be failed here or the load
        // would hang on it.
        m_session->send(QStringLiteral("Fetch.failRequest"),
                        {{QStringLiteral("requestId"), params.value(QLatin1String("requestId"))},
                         {QStringLiteral("errorReason"), QStringLiteral("BlockedByClient")}});
    } else if (method == QLatin1String("Inspector.targetCrashed")) {
        // The browser's own report of it names how, and may come a moment later; a load started
        // meanwhile is the new renderer's.
        if (m_rendererGone)
            return;
        const quint64 load = m_loads;
        // If the browser's report comes within the 200 ms, rendererGone() has already spoken and
        // this call does nothing. Otherwise the end is reported as a crash with 0 in place of the
        // exit code, which this event does not bring.
        QTimer::singleShot(200, this, [this, load] {
            if (load == m_loads)
                rendererGone(rendererEndText(QStringLiteral("crashed"), 0));
        });
    }
}

void BrowserPage::onBrowserEvent(const QString &method, const QJsonObject &params) {
    // Browser events concern all targets, so each branch compares ids before it acts; without a
    // session there is nothing to compare with.
    if (!m_session)
        return;
    const QString target = m_session->targetId();
    if (method == QLatin1String("Target.targetCrashed")) {
        if (params.value(QLatin1String("targetId")).toString() == target)
            rendererGone(rendererEndText(params.value(QLatin1String("status")).toString(),
                                         params.value(QLatin1String("errorCode")).toInt()));
    } else if (method == QLatin1String("Target.targetCreated")) {
        // A window the page opened after all (the desktop browser lets a user's click on a
        // link with a target through); Page.windowOpen has said it.
        const QJsonObject info = params.value(QLatin1String("targetInfo")).toObject();
        // Only windows opened by this page are closed; pages opened by others and targets of other
        // types are left alone.
        if (info.value(QLatin1String("openerId")).toString() != target ||
            info.value(QLatin1String("type")).toString() != QLatin1String("page"))
            return;
        if (DevToolsConnection *connection = Engine::instance()->connection())
            connection->send(QStringLiteral("Target.closeTarget"),
                             {{QStringLiteral("targetId"), info.value(QLatin1String("targetId"))}});
    }
}

void BrowserPage::rendererGone(const QString &reason) {
    if (m_rendererGone)
        return;
    m_rendererGone = true;
    // The load ends here without loadFinished(): whoever waits for its end has to listen to
    // rendererEnded() as well.
    m_loading = false;
    m_worldId = 0;
    // Fails the commands still waiting for a reply, as the renderer that was to answer them is
    // gone; their callers get the reason as the error.
    if (m_session)
        m_session->failWaiting(reason);
    Q_EMIT rendererEnded(reason);
}

void BrowserPage::handleDialog(const QJsonObject &params) {
    // This may run from a timer, by which time the session can have ended.
    DevToolsSession *s = session();
    if (!s)
        return;
    const QString type = params.value(QLatin1String("type")).toString();
    const QString text = params.value(QLatin1String("message")).toString();
    // The default answer, used as it stands for beforeunload: the page is left without a question.
    QJsonObject answer{{QStringLiteral("accept"), true}};
    // Leaving a page is never held up by it.
    if (type != QLatin1String("beforeunload")) {
        const PageDialogHost::Kind kind =
            type == QLatin1String("confirm")  ? PageDialogHost::Kind::Confirm
            : type == QLatin1String("prompt") ? PageDialogHost::Kind::Prompt
                                              : PageDialogHost::Kind::Alert;
        QPointer<BrowserPage> self(this);
        const PageDialogHost::Answer given =
            showDialog(kind, text, params.value(QLatin1String("defaultPrompt")).toString());
        if (!self || !session())
            return;
        // An alert has nothing to refuse, so it is accepted even when it was dismissed unseen. The
        // text goes along only with a prompt the user accepted.
        answer.insert(QStringLiteral("accept"),
                      kind == PageDialogHost::Kind::Alert ? true : given.accepted);
        if (kind == PageDialogHost::Kind::Prompt && given.accepted)
            answer.insert(QStringLiteral("promptText"), given.value);
    }
    // The session is fetched again, because s dates from before the box and may not have lived
    // through the box's event loop.
    session()->send(QStringLiteral("Page.handleJavaScriptDialog"), answer);
}

// Only boxes really shown are counted: the first of a load makes the counter 1, and the second
// makes it 2 and offers the way out. Once the user takes it, later boxes are dismissed unseen
// until startLoad() resets both. A dismissed box yields a default answer and is reported by
// signal.
PageDialogHost::Answer BrowserPage::showDialog(PageDialogHost::Kind kind, const QString &text,
                                               const QString &value) {
    if (!m_dialogHost || m_dialogsStopped) {
        Q_EMIT dialogDismissed(kindName(kind), text);
        return {};
    }
    PageDialogHost::Request request;
    request.kind = kind;
    request.title = dialogTitle(m_url);
    request.text = text;
    request.value = value;
    // As browsers do: a page that asks again may be looping, so the user gets a way out.
    request.offerStop = ++m_dialogsThisLoad >= 2;
    // The box runs an event loop; the page may be gone when it returns.
    QPointer<BrowserPage> self(this);
    const PageDialogHost::Answer answer = m_dialogHost->ask(request);
    if (!self)
        return {};
    if (answer.stopDialogs)
        m_dialogsStopped = true;
    return answer;
}

// The request stays on hold until the engine gets its answer for eventId. A fault other than an
// unknown authority is refused at once, a host already judged during this load gets the same
// verdict, and otherwise the answer waits for the handshake started below.
void BrowserPage::handleCertificateError(const QJsonObject &params) {
    const int eventId = params.value(QLatin1String("eventId")).toInt();
    const QString error = params.value(QLatin1String("errorType")).toString();
    const QUrl url(params.value(QLatin1String("requestURL")).toString());
    // Copies the event's id and error, as it may run long after params is gone. If the session has
    // ended meanwhile, nothing is sent, but a refusal is still noted and signalled.
    const auto answer = [this, eventId, error](bool accept) {
        if (DevToolsSession *s = session())
            s->send(QStringLiteral("Security.handleCertificateError"),
                    {{QStringLiteral("eventId"), eventId},
                     {QStringLiteral("action"),
                      accept ? QStringLiteral("continue") : QStringLiteral("cancel")}});
        if (!accept) {
            // The refused request ends as aborted; the load failed on the certificate.
            m_refusedCertificate =
                error.startsWith(QLatin1String("net::")) ? error : QStringLiteral("net::") + error;
            Q_EMIT certificateRefused(certificateDescription(error));
        }
    };
    // Only an authority the engine does not know may still be one the system trusts; the chain
    // the server presents is read with a handshake of our own and judged as HTTP mode judges it.
    if (!error.contains(QLatin1String("ERR_CERT_AUTHORITY_INVALID")) || url.host().isEmpty()) {
        answer(false);
        return;
    }
    // Host and port together, with 443 when the address names none, so two services on one host
    // are judged apart. startLoad() clears the verdicts, so each load judges afresh.
    const QString key = url.host() + QLatin1Char(':') + QString::number(url.port(443));
    if (const auto known = m_certificateVerdicts.constFind(key);
        known != m_certificateVerdicts.constEnd()) {
        answer(known.value());
        return;
    }
    auto *socket = new QSslSocket(this);
    // The handshake asks for the certificate without requiring it to pass the socket's own check,
    // since the judgement belongs to CertificateTrust.
    socket->setPeerVerifyMode(QSslSocket::QueryPeer);
    const QString host = url.host();
    const auto decide = [this, socket, key, host, answer] {
        // Success, certificate errors, a failed connection and the timeout all lead here, and more
        // than one can occur for the same socket. The first decides; the mark is set before
        // abort(), which may itself raise further signals.
        if (socket->property("decided").toBool())
            return;
        socket->setProperty("decided", true);
        const bool accept = trust().verifies(socket->peerCertificateChain(), host);
        m_certificateVerdicts.insert(key, accept);
        socket->abort();
        // Deleted later because this usually runs inside one of the socket's own signals.
        socket->deleteLater();
        answer(accept);
    };
    connect(socket, &QSslSocket::encrypted, this, decide);
    connect(socket, &QSslSocket::sslErrors, this, [socket, decide](const QList<QSslError> &) {
        socket->ignoreSslErrors();
        decide();
    });
    connect(socket, &QSslSocket::errorOccurred, this, decide);
    // Bounds how long a silent server can hold the request: after 15 seconds the verdict is
    // reached on whatever chain has arrived. The socket is the timer's context, so the call lapses
    // once the socket is deleted.
    QTimer::singleShot(15000, socket, decide);
    socket->connectToHostEncrypted(host, quint16(url.port(443)));
}

// Hands done the id of the world's execution context, or 0 when there is none. A known id is
// passed on before this call returns; in the other cases done runs later, so callers must cope
// with both.
void BrowserPage::withIsolatedWorld(QObject *context, std::function<void(int)> done) {
    DevToolsSession *s = session();
    if (!s) {
        QPointer<QObject> guard(context);
        QTimer::singleShot(0, this, [guard, done] {
            if (guard)
                done(0);
        });
        return;
    }
    if (m_worldId) {
        done(m_worldId);
        return;
    }
    const quint64 document = m_document;
    // The parameter name grantUniveralAccess is spelled as the protocol spells it; a corrected
    // spelling would not be recognised.
    s->send(QStringLiteral("Page.createIsolatedWorld"),
            {{QStringLiteral("frameId"), s->targetId()},
             {QStringLiteral("worldName"), isolatedWorld},
             {QStringLiteral("grantUniveralAccess"), false}},
            context, [this, document, done](const DevToolsReply &reply) {
                const int id = reply.result.value(QLatin1String("executionContextId")).toInt();
                // If a new document came while the world was being made, the id belongs to the old
                // one and must not be stored, or later scripts would be sent to a context that no
                // longer exists.
                if (reply.ok && id && document == m_document)
                    m_worldId = id;
                done(reply.ok ? id : 0);
            });
}

// Runs the expression in the isolated world and hands its value to done. Undefined stands for
// every failure: no page, no world, an exception in the script or an unsuccessful reply. A script
// that itself returns undefined looks the same, so scripts whose outcome matters should return
// something else.
void BrowserPage::runJavaScript(const QString &expression, QObject *context,
                                std::function<void(const QJsonValue &)> done, bool awaitPromise,
                                int timeoutMs) {
    QPointer<QObject> guard(context);
    // Tells a context that was never given from one that has been destroyed: the first still gets
    // its answer, the second does not.
    const bool guarded = context != nullptr;
    auto finish = [guard, guarded, done](const QJsonValue &value) {
        if (done && (!guarded || guard))
            done(value);
    };
    withIsolatedWorld(this, [this, expression, awaitPromise, timeoutMs, finish](int world) {
        // Asked again here, since making the world may have taken a round trip during which the
        // session could end.
        DevToolsSession *s = session();
        if (!world || !s) {
            finish(QJsonValue(QJsonValue::Undefined));
            return;
        }
        // returnByValue brings the result itself as JSON instead of a handle to an object in the
        // page. With awaitPromise the reply comes only when the promise has settled, which is why
        // a long run needs its own timeoutMs.
        s->send(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"), expression},
             {QStringLiteral("contextId"), world},
             {QStringLiteral("returnByValue"), true},
             {QStringLiteral("awaitPromise"), awaitPromise}},
            this,
            [finish](const DevToolsReply &reply) {
                // A script that throws still gets a successful reply; only exceptionDetails shows
                // that the value is not a result.
                if (!reply.ok || reply.result.contains(QLatin1String("exceptionDetails"))) {
                    finish(QJsonValue(QJsonValue::Undefined));
                    return;
                }
                finish(reply.result.value(QLatin1String("result"))
                           .toObject()
                           .value(QLatin1String("value")));
            },
            timeoutMs);
    });
}
