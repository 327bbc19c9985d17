#include "engine/engine.h"

#include "engine/chromiumprocess.h"
#include "engine/devtoolsconnection.h"
#include "engine/devtoolssession.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTimer>

namespace {

QString &choice() {
    static QString chosen;
    return chosen;
}

// Starting the engine takes about a second; a machine under load may need several.
constexpr int startTimeoutMs = 60000;
// How long an engine whose pipe closed gets to end before the pipe's end is taken as its end.
constexpr int hangUpGraceMs = 1000;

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
            finishStart(reply.ok ? QString()
                                 : QStringLiteral("the engine (Chromium) did not start: ") +
                                       reply.error);
        },
        startTimeoutMs);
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
