#include "engine/devtoolssession.h"

#include <QTimer>

DevToolsSession::DevToolsSession(DevToolsConnection *connection, const QString &sessionId,
                                 const QString &targetId, QObject *parent)
    : QObject(parent), m_connection(connection), m_sessionId(sessionId), m_targetId(targetId) {
    if (connection)
        connection->attach(this);
    else
        m_ended = true;
}

DevToolsSession::~DevToolsSession() {
    if (m_connection)
        m_connection->detach(this);
}

quint64 DevToolsSession::send(const QString &method, const QJsonObject &params, QObject *context,
                              DevToolsConnection::Callback done, int timeoutMs) {
    if (m_ended || !m_connection) {
        QPointer<QObject> guard(context);
        const bool guarded = context != nullptr;
        const QString reason =
            m_endReason.isEmpty() ? QStringLiteral("the page is gone") : m_endReason;
        QTimer::singleShot(0, this, [guard, guarded, done, reason] {
            if (done && (!guarded || guard))
                done(DevToolsReply{false, {}, reason});
        });
        return 0;
    }
    return m_connection->send(method, params, m_sessionId, context, std::move(done), timeoutMs);
}

void DevToolsSession::deliver(const QString &method, const QJsonObject &params) {
    if (!m_ended)
        Q_EMIT event(method, params);
}

void DevToolsSession::end(const QString &reason) {
    if (m_ended)
        return;
    m_ended = true;
    m_endReason = reason;
    if (m_connection) {
        m_connection->failSession(m_sessionId, reason);
        m_connection->detach(this);
    }
    Q_EMIT ended(reason);
}

void DevToolsSession::failWaiting(const QString &reason) {
    if (m_connection)
        m_connection->failSession(m_sessionId, reason);
}
