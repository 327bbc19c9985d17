#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslConfiguration>

class QTcpServer;
class QTcpSocket;

// A loopback server that answers each connection with the next scripted reply, cut into the
// chosen pieces, and records the request bytes it received. With a TLS configuration it speaks
// TLS; a connection whose handshake fails is not recorded.
class ScriptedServer final : public QObject {
    Q_OBJECT
public:
    enum class Pieces { Whole, ByteByByte, SplitInCrLf };

    ScriptedServer(const QList<QByteArray> &replies, Pieces pieces, QObject *parent = nullptr,
                   const QSslConfiguration &tls = QSslConfiguration());

    quint16 port() const;
    // Replies may name the port, so they can be set once the server listens.
    void setReplies(const QList<QByteArray> &replies) { m_replies = replies; }
    // Leave the connection open after the last piece of each reply.
    void setKeepOpen(bool keep) { m_keepOpen = keep; }
    // Wait this long after a complete request before the first byte of the reply.
    void setFirstByteDelay(int ms) { m_firstByteDelay = ms; }
    const QList<QByteArray> &requests() const { return m_requests; }

    static QList<QByteArray> cut(const QByteArray &reply, Pieces pieces);

private:
    void sendNext(QTcpSocket *socket, QList<QByteArray> pieces);

    QTcpServer *m_server;
    QList<QByteArray> m_replies;
    Pieces m_pieces;
    bool m_keepOpen = false;
    int m_firstByteDelay = 0;
    QList<QByteArray> m_requests;
};
