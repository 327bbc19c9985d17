#pragma once

#include <QTcpServer>

// A loopback server whose pending connections are QSslSocket objects that have not begun TLS:
// the harness starts the handshake, or leaves the connection plain to play a peer that does not
// speak TLS at all.
class TlsFuzzServer final : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};
