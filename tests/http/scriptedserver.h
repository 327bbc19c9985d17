#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// A loopback server that answers each connection with the next scripted reply, cut into the
// chosen pieces, and records the request bytes it received.
class ScriptedServer final : public QObject {
    Q_OBJECT
public:
    enum class Pieces { Whole, ByteByByte, SplitInCrLf };

    ScriptedServer(const QList<QByteArray> &replies, Pieces pieces, QObject *parent = nullptr);

    quint16 port() const;
    // Replies may name the port, so they can be set once the server listens.
    void setReplies(const QList<QByteArray> &replies) { m_replies = replies; }
    // Leave the connection open after the last piece of each reply.
    void setKeepOpen(bool keep) { m_keepOpen = keep; }
    const QList<QByteArray> &requests() const { return m_requests; }

    static QList<QByteArray> cut(const QByteArray &reply, Pieces pieces);

private:
    void sendNext(QTcpSocket *socket, QList<QByteArray> pieces);

    QTcpServer *m_server;
    QList<QByteArray> m_replies;
    Pieces m_pieces;
    bool m_keepOpen = false;
    QList<QByteArray> m_requests;
};
