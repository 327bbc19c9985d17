#include "engine/engine.h"

#include "engine/chromiumprocess.h"
#include "engine/devtoolsconnection.h"
#include "engine/devtoolssession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

QString &choice() {
    static QString chosen;
    return chosen;
}

// Starting the engine takes about a second; a machine under load may need several.
constexpr int startTimeoutMs = 60000;
// How long an engine whose pipe closed gets to end before the pipe's end is taken as its end.
constexpr int hangUpGraceMs = 1000;

// The client hints of the desktop browser: the engine's own, less the brands that name the
// headless shell. Only the fields Emulation.setUserAgentOverride takes.
QJsonObject desktopHints(const QJsonObject &values) {
    QJsonArray brands;
    for (const QJsonValue &brand : values.value(QLatin1String("brands")).toArray())
        if (!brand.toObject()
                 .value(QLatin1String("brand"))
                 .toString()
                 .contains(QLatin1String("Headless")))
            brands.append(brand);
    QJsonObject hints{{QStringLiteral("brands"), brands}};
    for (const char *key :
         {"platform", "platformVersion", "architecture", "model", "mobile", "bitness", "wow64"})
        if (values.contains(QLatin1String(key)))
            hints.insert(QLatin1String(key), values.value(QLatin1String(key)));
    return hints;
}

// The page may still be at about:blank when first asked, which has no hints: asked again until
// its document is the file, for three seconds at most.
void askClientHints(QObject *context, QPointer<DevToolsConnection> connection,
                    const QString &session, QDeadlineTimer deadline,
                    std::function<void(const QJsonObject &)> done) {
    const QString expression = QStringLiteral(
        "location.protocol === 'file:' && navigator.userAgentData ? "
        "navigator.userAgentData.getHighEntropyValues(['architecture', 'bitness', 'model', "
        "'platformVersion', 'wow64']) : null");
    connection->send(
        QStringLiteral("Runtime.evaluate"),
        {{QStringLiteral("expression"), expression},
         {QStringLiteral("awaitPromise"), true},
         {QStringLiteral("returnByValue"), true}},
        session, context,
        [context, connection, session, deadline, done](const DevToolsReply &reply) {
            const QJsonObject values = reply.result.value(QLatin1String("result"))
                                           .toObject()
                                           .value(QLatin1String("value"))
                                           .toObject();
            if (!values.value(QLatin1String("brands")).toArray().isEmpty())
                return done(desktopHints(values));
            if (deadline.hasExpired() || !connection)
                return done({});
            QTimer::singleShot(20, context, [context, connection, session, deadline, done] {
                if (!connection)
                    return done({});
                askClientHints(context, connection, session, deadline, done);
            });
        },
        int(std::max<qint64>(1, deadline.remainingTime())));
}

} // namespace

Engine *Engine::instance() {
    static QPointer<Engine> engine;
    if (!engine) {
        engine = new Engine(QCoreApplication::instance());
        // Ends the engine while the event loop's objects still exist.
        if (QCoreApplication::instance())
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, engine.data(),
                    [] { engine->shutDown(); });
    }
    return engine;
}

Engine::Engine(QObject *parent) : QObject(parent) {}

void Engine::setBinaryChoice(const QString &path) {
    choice() = path;
}

QString Engine::binaryChoice() {
    return choice();
}

bool Engine::isReady() const {
    return m_state == State::Ready;
}

DevToolsConnection *Engine::connection() const {
    return m_state == State::Ready ? m_connection : nullptr;
}

qint64 Engine::processId() const {
    return m_process && m_process->isRunning() ? m_process->pid() : 0;
}

QString Engine::profileFolder() const {
    return m_process ? m_process->profileFolder() : QString();
}

void Engine::start() {
    if (m_state != State::Stopped)
        return;
    m_state = State::Starting;
    // Later: the caller's own call returns first, and the window draws before the version read.
    QTimer::singleShot(0, this, [this] { launch(); });
}

void Engine::whenReady(QObject *context, std::function<void(const QString &)> done) {
    if (m_state == State::Ready) {
        QPointer<QObject> guard(context);
        const bool guarded = context != nullptr;
        QTimer::singleShot(0, this, [guard, guarded, done] {
            if (!guarded || guard)
                done(QString());
        });
        return;
    }
    m_waiters.append(Waiter{context, context != nullptr, std::move(done)});
    start();
}

void Engine::launch() {
    ++m_launches;
    m_hintsKnown = false;
    m_binary = ChromiumBinary::find(choice());
    delete m_connection;
    m_connection = nullptr;
    delete m_process;
    m_process = new ChromiumProcess(this);
    if (!m_process->start(m_binary)) {
        finishStart(m_process->error());
        return;
    }
    connect(m_process, &ChromiumProcess::ended, this,
            [this](const QString &reason) { engineEnded(reason); });
    m_connection = new DevToolsConnection(m_process->takeReadFd(), m_process->takeWriteFd(), this);
    connect(m_connection, &DevToolsConnection::browserEvent, this, &Engine::browserEvent);
    // The pipe's end is seen as the process ends, often before its exit is: the process's own
    // report names the cause, so it is waited for (briefly; it is ending) and closes first.
    connect(m_connection, &DevToolsConnection::hungUp, this, [this] {
        if (m_process)
            m_process->waitForEnd(hangUpGraceMs);
    });
    connect(m_connection, &DevToolsConnection::closed, this,
            [this](const QString &reason) { engineEnded(reason); });
    // The first answer says the engine is up; Target events tell of pages made and crashed.
    m_connection->send(
        QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}},
        QString(), this,
        [this](const DevToolsReply &reply) {
            // An engine that ended at start is reported by its end, which names the cause.
            if (m_state != State::Starting || (!reply.ok && !m_connection->isOpen()))
                return;
            if (!reply.ok) {
                finishStart(QStringLiteral("the engine (Chromium) did not start: ") + reply.error);
                return;
            }
            finishStart(QString());
            readClientHints();
        },
        startTimeoutMs);
}

// Chromium's headless shell counts itself among the brands of its client hints
// (Sec-CH-UA: ..., "HeadlessChrome";v="156"), which the desktop browser does not, and servers
// that see it may answer a robot differently. Its pages are given the hints without it, read
// once per engine from a page of its own: a file, as the hints are only had in a secure context.
// Should the read fail, the engine's own hints stay.
void Engine::readClientHints() {
    m_userAgentMetadata = {};
    m_hintsKnown = false;
    const quint64 launch = m_launches;
    m_connection->send(
        QStringLiteral("Browser.getVersion"), {}, QString(), this,
        [this, launch](const DevToolsReply &version) {
            if (launch != m_launches)
                return;
            const QString product = version.result.value(QLatin1String("product")).toString();
            const QString file = m_process->profileFolder() + QStringLiteral("/hints.html");
            QFile probe(file);
            if (!product.startsWith(QLatin1String("HeadlessChrome")) ||
                !probe.open(QIODevice::WriteOnly) || probe.write("<!DOCTYPE html>") < 0) {
                hintsRead({});
                return;
            }
            probe.close();
            QPointer<DevToolsConnection> connection = m_connection;
            const auto finish = [this, connection, launch](const QString &targetId,
                                                           const QJsonObject &hints) {
                if (connection && !targetId.isEmpty())
                    connection->send(QStringLiteral("Target.closeTarget"),
                                     {{QStringLiteral("targetId"), targetId}});
                if (launch == m_launches)
                    hintsRead(hints);
            };
            m_connection->send(
                QStringLiteral("Target.createTarget"),
                {{QStringLiteral("url"), QUrl::fromLocalFile(file).toString()}}, QString(), this,
                [this, connection, finish](const DevToolsReply &made) {
                    const QString targetId =
                        made.result.value(QLatin1String("targetId")).toString();
                    if (!connection || targetId.isEmpty())
                        return finish(targetId, {});
                    connection->send(
                        QStringLiteral("Target.attachToTarget"),
                        {{QStringLiteral("targetId"), targetId}, {QStringLiteral("flatten"), true}},
                        QString(), this,
                        [this, connection, targetId, finish](const DevToolsReply &attached) {
                            const QString session =
                                attached.result.value(QLatin1String("sessionId")).toString();
                            if (!connection || session.isEmpty())
                                return finish(targetId, {});
                            askClientHints(this, connection, session, QDeadlineTimer(3000),
                                           [targetId, finish](const QJsonObject &hints) {
                                               finish(targetId, hints);
                                           });
                        });
                });
        });
}

void Engine::hintsRead(const QJsonObject &hints) {
    m_userAgentMetadata = hints;
    m_hintsKnown = true;
    const QList<HintsWaiter> waiters = std::exchange(m_hintsWaiters, {});
    for (const HintsWaiter &waiter : waiters)
        if (waiter.context)
            waiter.done(hints);
}

void Engine::withClientHints(QObject *context, std::function<void(const QJsonObject &)> done) {
    if (m_hintsKnown)
        done(m_userAgentMetadata);
    else
        m_hintsWaiters.append(HintsWaiter{context, std::move(done)});
}

void Engine::finishStart(const QString &error) {
    if (error.isEmpty()) {
        m_state = State::Ready;
    } else {
        m_state = State::Stopped;
        if (m_process)
            m_process->shutDown();
    }
    const QList<Waiter> waiters = std::exchange(m_waiters, {});
    for (const Waiter &waiter : waiters)
        if (!waiter.guarded || waiter.context)
            waiter.done(error);
    if (error.isEmpty())
        Q_EMIT ready();
    else
        Q_EMIT failed(error);
}

void Engine::engineEnded(const QString &reason) {
    // Closing the connection reports its close, which comes back here: the first reason stands.
    if (m_state == State::Stopped || m_ending)
        return;
    m_ending = true;
    if (m_connection)
        m_connection->close(reason);
    m_ending = false;
    if (m_state == State::Starting) {
        finishStart(reason);
        return;
    }
    if (m_state == State::Stopped)
        return;
    m_state = State::Stopped;
    m_lastEnd = reason;
    Q_EMIT ended(reason);
}

void Engine::createBrowserContext(QObject *context,
                                  std::function<void(const QString &, const QString &)> done) {
    QPointer<QObject> guard(context);
    whenReady(context, [this, guard, done](const QString &error) {
        if (!error.isEmpty()) {
            done(QString(), error);
            return;
        }
        m_connection->send(
            QStringLiteral("Target.createBrowserContext"), {}, QString(), guard,
            [done](const DevToolsReply &reply) {
                const QString id = reply.result.value(QLatin1String("browserContextId")).toString();
                done(id, reply.ok && id.isEmpty() ? QStringLiteral("no browser context was made")
                                                  : reply.error);
            });
    });
}

void Engine::createPage(const QString &browserContextId, QObject *context,
                        std::function<void(DevToolsSession *, const QString &)> done) {
    QPointer<QObject> guard(context);
    whenReady(context, [this, guard, browserContextId, done](const QString &error) {
        if (!error.isEmpty()) {
            done(nullptr, error);
            return;
        }
        QJsonObject params{{QStringLiteral("url"), QStringLiteral("about:blank")}};
        if (!browserContextId.isEmpty())
            params.insert(QStringLiteral("browserContextId"), browserContextId);
        QPointer<DevToolsConnection> connection = m_connection;
        connection->send(
            QStringLiteral("Target.createTarget"), params, QString(), guard,
            [guard, connection, done](const DevToolsReply &made) {
                const QString targetId = made.result.value(QLatin1String("targetId")).toString();
                if (!made.ok || targetId.isEmpty() || !connection) {
                    done(nullptr, made.ok ? QStringLiteral("no page was made") : made.error);
                    return;
                }
                connection->send(
                    QStringLiteral("Target.attachToTarget"),
                    {{QStringLiteral("targetId"), targetId}, {QStringLiteral("flatten"), true}},
                    QString(), guard,
                    [guard, connection, targetId, done](const DevToolsReply &attached) {
                        const QString sessionId =
                            attached.result.value(QLatin1String("sessionId")).toString();
                        if (attached.ok && !guard && connection)
                            connection->send(QStringLiteral("Target.closeTarget"),
                                             {{QStringLiteral("targetId"), targetId}});
                        if (!attached.ok || sessionId.isEmpty() || !connection || !guard) {
                            done(nullptr, attached.ok ? QStringLiteral("the page could not be "
                                                                       "attached")
                                                      : attached.error);
                            return;
                        }
                        done(new DevToolsSession(connection, sessionId, targetId, guard),
                             QString());
                    });
            });
    });
}

void Engine::shutDown() {
    m_waiters.clear();
    m_state = State::Stopped;
    if (m_connection)
        m_connection->close(QStringLiteral("the engine was shut down"));
    if (m_process)
        m_process->shutDown();
    m_state = State::Stopped;
}
