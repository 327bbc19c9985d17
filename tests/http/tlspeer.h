#pragma once

#include "common/listeningserver.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

// A loopback TLS server that, once a request has arrived, plays its steps one per turn of the
// event loop: bytes through TLS, bytes written straight to the socket below TLS (a record that
// does not decrypt), a pause, a clean close with close_notify, a TCP close without it, or a
// reset (as a server that closes with the client's bytes unread).
class TlsPeer final : public QObject {
    Q_OBJECT
public:
    struct Step final {
        enum class Kind { Send, Raw, Pause, CloseNotify, CloseWithoutNotify, Reset };
        Kind kind = Kind::Send;
        QByteArray bytes;
        int ms = 0;
    };
    static Step send(const QByteArray &bytes) { return {Step::Kind::Send, bytes}; }
    static Step raw(const QByteArray &bytes) { return {Step::Kind::Raw, bytes}; }
    static Step closeNotify() { return {Step::Kind::CloseNotify, {}}; }
    static Step closeWithoutNotify() { return {Step::Kind::CloseWithoutNotify, {}}; }
    static Step pause(int ms) { return {Step::Kind::Pause, {}, ms}; }
    static Step reset() { return {Step::Kind::Reset, {}}; }

    TlsPeer(const QSslConfiguration &tls, const QList<Step> &steps)
        : m_server(listeningServer(tls, QHostAddress::LocalHost, this)), m_steps(steps) {
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *next = m_server->nextPendingConnection()) {
                auto *socket = static_cast<QSslSocket *>(next);
                socket->setParent(this);
                connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_started && m_request.contains("\r\n\r\n")) {
                        m_started = true;
                        play(socket, 0);
                    }
                });
            }
        });
    }

    quint16 port() const { return m_server->serverPort(); }

private:
    void play(QPointer<QSslSocket> socket, qsizetype index) {
        if (!socket || index >= m_steps.size())
            return;
        const Step &step = m_steps.at(index);
        switch (step.kind) {
        case Step::Kind::Send:
            socket->write(step.bytes);
            socket->flush();
            break;
        case Step::Kind::Pause:
            QTimer::singleShot(step.ms, socket, [this, socket, index] { play(socket, index + 1); });
            return;
        case Step::Kind::Reset: {
            const linger now{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            socket->abort();
            return;
        }
        case Step::Kind::Raw:
        case Step::Kind::CloseWithoutNotify:
            // Below TLS, after every encrypted byte already on its way.
            if (socket->encryptedBytesToWrite() > 0 || socket->bytesToWrite() > 0) {
                socket->flush();
                QTimer::singleShot(0, socket, [this, socket, index] { play(socket, index); });
                return;
            }
            if (step.kind == Step::Kind::CloseWithoutNotify)
                ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
            else if (::write(int(socket->socketDescriptor()), step.bytes.constData(),
                             size_t(step.bytes.size())) != step.bytes.size())
                qFatal("raw write failed");
            break;
        case Step::Kind::CloseNotify:
            socket->disconnectFromHost();
            break;
        }
        QTimer::singleShot(0, socket, [this, socket, index] { play(socket, index + 1); });
    }

    QTcpServer *m_server;
    QList<Step> m_steps;
    QByteArray m_request;
    bool m_started = false;
};
