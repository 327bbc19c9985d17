#include "scriptedserver.h"

#include "common/listeningserver.h"

#include <QTcpSocket>
#include <QTimer>

ScriptedServer::ScriptedServer(const QList<QByteArray> &replies, Pieces pieces, QObject *parent,
                               const QSslConfiguration &tls)
    : QObject(parent), m_replies(replies), m_pieces(pieces) {
    m_server = listeningServer(tls, QHostAddress::LocalHost, this);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            const qsizetype index = m_requests.size();
            m_requests.append(QByteArray());
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
                QByteArray &request = m_requests[index];
                const bool complete = request.contains("\r\n\r\n");
                request += socket->readAll();
                if (complete || !request.contains("\r\n\r\n"))
                    return;
                const QByteArray reply = index < m_replies.size() ? m_replies.at(index) : "";
                if (m_firstByteDelay > 0) {
                    QTimer::singleShot(m_firstByteDelay, socket, [this, socket, reply] {
                        sendNext(socket, cut(reply, m_pieces));
                    });
                    return;
                }
                sendNext(socket, cut(reply, m_pieces));
            });
        }
    });
}

quint16 ScriptedServer::port() const {
    return m_server->serverPort();
}

QList<QByteArray> ScriptedServer::cut(const QByteArray &reply, Pieces pieces) {
    QList<QByteArray> out;
    switch (pieces) {
    case Pieces::Whole:
        out.append(reply);
        break;
    case Pieces::ByteByByte:
        for (char c : reply)
            out.append(QByteArray(1, c));
        break;
    case Pieces::SplitInCrLf: {
        qsizetype start = 0;
        for (qsizetype i = 0; i + 1 < reply.size(); ++i) {
            if (reply.at(i) == '\r' && reply.at(i + 1) == '\n') {
                out.append(reply.mid(start, i + 1 - start));
                start = i + 1;
            }
        }
        out.append(reply.mid(start));
        break;
    }
    }
    return out;
}

void ScriptedServer::sendNext(QTcpSocket *socket, QList<QByteArray> pieces) {
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (pieces.isEmpty()) {
        if (!m_keepOpen)
            socket->disconnectFromHost();
        return;
    }
    socket->write(pieces.takeFirst());
    socket->flush();
    // A turn of the event loop between pieces lets the client read them apart.
    QTimer::singleShot(0, socket, [this, socket, pieces] { sendNext(socket, pieces); });
}
