#include "engine/devtoolsconnection.h"

#include "engine/devtoolssession.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

void makeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The id of a reply, from the beginning of its text: the engine writes "id" first.
quint64 leadingId(const QByteArray &start) {
    const qsizetype at = start.indexOf("\"id\":");
    if (at < 0 || at > 16)
        return 0;
    quint64 id = 0;
    for (qsizetype i = at + 5; i < start.size() && start.at(i) >= '0' && start.at(i) <= '9'; ++i)
        id = id * 10 + quint64(start.at(i) - '0');
    return id;
}

} // namespace

DevToolsConnection::DevToolsConnection(int readFd, int writeFd, QObject *parent)
    : QObject(parent), m_readFd(readFd), m_writeFd(writeFd),
      m_readNotifier(new QSocketNotifier(readFd, QSocketNotifier::Read, this)),
      m_writeNotifier(new QSocketNotifier(writeFd, QSocketNotifier::Write, this)),
      m_deadlines(new QTimer(this)) {
    makeNonBlocking(readFd);
    makeNonBlocking(writeFd);
    // A write to an engine that has just ended must fail with EPIPE, which ends the connection,
    // not end this program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    m_clock.start();
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { writePending(); });
    m_deadlines->setInterval(100);
    connect(m_deadlines, &QTimer::timeout, this, [this] { checkDeadlines(); });
}

DevToolsConnection::~DevToolsConnection() {
    // Nothing runs a callback from a destructor: the waiting commands are dropped.
    m_pending.clear();
    for (DevToolsSession *session : std::as_const(m_sessions))
        session->end(QStringLiteral("the engine was shut down"));
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

quint64 DevToolsConnection::send(const QString &method, const QJsonObject &params,
                                 const QString &sessionId, QObject *context, Callback done,
                                 int timeoutMs) {
    const quint64 id = ++m_nextId;
    Pending pending;
    pending.context = context;
    pending.guarded = context != nullptr;
    pending.done = std::move(done);
    pending.deadline = m_clock.elapsed() + timeoutMs;
    pending.method = method;
    pending.sessionId = sessionId;
    if (m_closed) {
        // Still later, never inside the caller's own call.
        QTimer::singleShot(0, this, [this, pending] {
            if (pending.done && (!pending.guarded || pending.context))
                pending.done(DevToolsReply{false, {}, m_closeReason});
        });
        return id;
    }
    QJsonObject message{{QStringLiteral("id"), double(id)},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    m_out.append(QJsonDocument(message).toJson(QJsonDocument::Compact));
    m_out.append('\0');
    m_pending.insert(id, std::move(pending));
    if (!m_deadlines->isActive())
        m_deadlines->start();
    writePending();
    return id;
}

void DevToolsConnection::attach(DevToolsSession *session) {
    m_sessions.insert(session->sessionId(), session);
}

void DevToolsConnection::detach(DevToolsSession *session) {
    const auto it = m_sessions.find(session->sessionId());
    if (it != m_sessions.end() && it.value() == session)
        m_sessions.erase(it);
}

void DevToolsConnection::writePending() {
    while (!m_out.isEmpty() && !m_closed) {
        const ssize_t written = ::write(m_writeFd, m_out.constData(), size_t(m_out.size()));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            hangUp(QStringLiteral("the engine stopped reading its commands"));
            return;
        }
        m_out.remove(0, written);
    }
    m_writeNotifier->setEnabled(!m_out.isEmpty() && !m_closed);
}

void DevToolsConnection::readAvailable() {
    if (m_closed)
        return;
    qsizetype budget = readBudgetBytes;
    char chunk[1 << 16];
    while (budget > 0) {
        const ssize_t got = ::read(m_readFd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            hangUp(QStringLiteral("the engine's messages could not be read"));
            return;
        }
        if (got == 0) {
            hangUp(QStringLiteral("the engine ended"));
            return;
        }
        budget -= got;
        const char *at = chunk;
        const char *end = chunk + got;
        while (at < end && !m_closed) {
            const char *nul = static_cast<const char *>(memchr(at, '\0', size_t(end - at)));
            const char *stop = nul ? nul : end;
            if (m_skipping) {
                if (m_skippedStart.size() < 64)
                    m_skippedStart.append(at, std::min<qsizetype>(64, stop - at));
            } else {
                m_in.append(at, stop - at);
                if (m_in.size() > maxMessageBytes) {
                    m_skipping = true;
                    m_skippedStart = m_in.left(64);
                    m_in = QByteArray();
                }
            }
            if (!nul)
                break;
            if (m_skipping) {
                m_skipping = false;
                skipOversized(std::exchange(m_skippedStart, QByteArray()));
            } else {
                const QByteArray message = std::exchange(m_in, QByteArray());
                handleMessage(message);
            }
            at = nul + 1;
        }
    }
}

void DevToolsConnection::skipOversized(const QByteArray &start) {
    ++m_skipped;
    if (const quint64 id = leadingId(start))
        complete(id, DevToolsReply{false,
                                   {},
                                   QStringLiteral("the engine's reply was larger than %1 MB")
                                       .arg(maxMessageBytes >> 20)});
}

void DevToolsConnection::handleMessage(const QByteArray &message) {
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(message, &error).object();
    if (error.error != QJsonParseError::NoError)
        return;
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isUndefined()) {
        DevToolsReply reply;
        const QJsonValue failure = o.value(QLatin1String("error"));
        if (failure.isObject()) {
            reply.error = failure.toObject().value(QLatin1String("message")).toString();
            if (reply.error.isEmpty())
                reply.error = QStringLiteral("the engine refused the command");
        } else {
            reply.ok = true;
            reply.result = o.value(QLatin1String("result")).toObject();
        }
        complete(quint64(id.toDouble()), reply);
        return;
    }
    const QString method = o.value(QLatin1String("method")).toString();
    const QJsonObject params = o.value(QLatin1String("params")).toObject();
    const QString sessionId = o.value(QLatin1String("sessionId")).toString();
    if (sessionId.isEmpty()) {
        Q_EMIT browserEvent(method, params);
        return;
    }
    if (DevToolsSession *session = m_sessions.value(sessionId))
        session->deliver(method, params);
}

void DevToolsConnection::complete(quint64 id, const DevToolsReply &reply) {
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    const Pending pending = std::move(it.value());
    m_pending.erase(it);
    if (m_pending.isEmpty())
        m_deadlines->stop();
    if (pending.done && (!pending.guarded || pending.context))
        pending.done(reply);
}

void DevToolsConnection::checkDeadlines() {
    const qint64 now = m_clock.elapsed();
    QList<quint64> late;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (it.value().deadline <= now)
            late.append(it.key());
    for (quint64 id : std::as_const(late)) {
        const QString method = m_pending.value(id).method;
        complete(
            id, DevToolsReply{
                    false, {}, QStringLiteral("the engine did not answer %1 in time").arg(method)});
    }
}

void DevToolsConnection::failSession(const QString &sessionId, const QString &reason) {
    QList<quint64> ids;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (it.value().sessionId == sessionId)
            ids.append(it.key());
    for (quint64 id : std::as_const(ids))
        complete(id, DevToolsReply{false, {}, reason});
}

void DevToolsConnection::hangUp(const QString &reason) {
    if (m_closed)
        return;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    Q_EMIT hungUp(reason);
    close(reason);
}

void DevToolsConnection::close(const QString &reason) {
    if (m_closed)
        return;
    m_closed = true;
    m_closeReason = reason;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_deadlines->stop();
    m_in = QByteArray();
    m_out = QByteArray();
    // Each waiting command fails once; a callback may send more, which fail later in turn.
    const QHash<quint64, Pending> pending = std::exchange(m_pending, {});
    for (const Pending &p : pending)
        if (p.done && (!p.guarded || p.context))
            p.done(DevToolsReply{false, {}, reason});
    const QList<DevToolsSession *> sessions = m_sessions.values();
    for (DevToolsSession *session : sessions)
        session->end(reason);
    Q_EMIT closed(reason);
}
