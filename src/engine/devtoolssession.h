#pragma once

#include "engine/devtoolsconnection.h"

#include <QObject>
#include <QPointer>
#include <QString>

// One attached target (a page) of the engine: its commands carry its session id and its events
// arrive here. It ends once, when its target goes, its renderer ends or the engine ends; commands
// sent after that fail at once.
class DevToolsSession final : public QObject {
    Q_OBJECT
public:
    DevToolsSession(DevToolsConnection *connection, const QString &sessionId,
                    const QString &targetId, QObject *parent = nullptr);
    ~DevToolsSession() override;

    QString sessionId() const { return m_sessionId; }
    QString targetId() const { return m_targetId; }
    bool isEnded() const { return m_ended; }

    quint64 send(const QString &method, const QJsonObject &params = {}, QObject *context = nullptr,
                 DevToolsConnection::Callback done = {},
                 int timeoutMs = DevToolsConnection::defaultTimeoutMs);

    // Called by the connection.
    void deliver(const QString &method, const QJsonObject &params);
    void end(const QString &reason);
    // Its renderer ended: the commands waiting for it fail with the reason; the target stays and
    // may load again in a new renderer.
    void failWaiting(const QString &reason);

Q_SIGNALS:
    void event(const QString &method, const QJsonObject &params);
    void ended(const QString &reason);

private:
    QPointer<DevToolsConnection> m_connection;
    QString m_sessionId;
    QString m_targetId;
    bool m_ended = false;
    QString m_endReason;
};
