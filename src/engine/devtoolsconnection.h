#pragma once

#include "engine/devtoolsreply.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DevToolsSession;
class QSocketNotifier;
class QTimer;

// The DevTools protocol over a pair of pipes: each message is one JSON text ended by a NUL byte.
// Every command gets an id, a time limit and exactly one reply; replies are matched to their
// commands, events go to the session they name (or out as browserEvent without one). What the
// other side may make us hold is bounded: a message longer than maxMessageBytes is skipped
// without being kept (its command, when it was a reply, fails), and so is the rest of a turn's
// reading once readBudgetBytes arrived, left for the next turn so the window keeps answering.
class DevToolsConnection final : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const DevToolsReply &)>;

    static constexpr qsizetype maxMessageBytes = qsizetype(64) << 20;
    static constexpr qsizetype readBudgetBytes = qsizetype(8) << 20;
    static constexpr int defaultTimeoutMs = 30000;

    // Takes both descriptors (non-blocking from now on) and closes them when it goes.
    DevToolsConnection(int readFd, int writeFd, QObject *parent = nullptr);
    ~DevToolsConnection() override;

    // Sends a command; `done` runs once on this thread with its reply, unless the context (when
    // one is given) is gone by then. An empty session id addresses the browser itself.
    quint64 send(const QString &method, const QJsonObject &params = {},
                 const QString &sessionId = QString(), QObject *context = nullptr,
                 Callback done = {}, int timeoutMs = defaultTimeoutMs);

    // Events of a session go to it from now on; a session detaches itself when it goes.
    void attach(DevToolsSession *session);
    void detach(DevToolsSession *session);

    bool isOpen() const { return !m_closed; }
    // Fails every waiting command with the reason, stops reading and writing, reports closed
    // once. Later commands fail at once with the same reason.
    void close(const QString &reason);
    // Fails the waiting commands of one session with the reason (its renderer ended); the
    // session itself stays.
    void failSession(const QString &sessionId, const QString &reason);
    QString closeReason() const { return m_closeReason; }

    // Messages that were skipped for their size since the connection opened.
    int skippedMessages() const { return m_skipped; }

Q_SIGNALS:
    void browserEvent(const QString &method, const QJsonObject &params);
    // The other side closed its pipe (or it broke): sent before the connection closes itself with
    // that reason, so a receiver that knows the cause better may close it first with its own.
    void hungUp(const QString &reason);
    // The other side closed its pipe, or close() was called.
    void closed(const QString &reason);

private:
    struct Pending {
        QPointer<QObject> context;
        bool guarded = false;
        Callback done;
        qint64 deadline = 0;
        QString method;
        QString sessionId;
    };

    void readAvailable();
    void writePending();
    void handleMessage(const QByteArray &message);
    void skipOversized(const QByteArray &start);
    void complete(quint64 id, const DevToolsReply &reply);
    void checkDeadlines();
    void hangUp(const QString &reason);

    int m_readFd;
    int m_writeFd;
    QSocketNotifier *m_readNotifier;
    QSocketNotifier *m_writeNotifier;
    QTimer *m_deadlines;
    QElapsedTimer m_clock;
    QByteArray m_in;
    QByteArray m_out;
    // Reading a message too large to keep: everything up to its NUL is dropped.
    bool m_skipping = false;
    QByteArray m_skippedStart;
    int m_skipped = 0;
    quint64 m_nextId = 0;
    QHash<quint64, Pending> m_pending;
    QHash<QString, DevToolsSession *> m_sessions;
    bool m_closed = false;
    QString m_closeReason;
};
