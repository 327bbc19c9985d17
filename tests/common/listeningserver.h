#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>

// A server listening on a free port of `address`: plain, or TLS with the given configuration (a
// TLS connection is pending only once its handshake is done).
inline QTcpServer *listeningServer(const QSslConfiguration &tls, const QHostAddress &address,
                                   QObject *parent) {
    QTcpServer *server = nullptr;
    if (tls.isNull()) {
        server = new QTcpServer(parent);
    } else {
        auto *ssl = new QSslServer(parent);
        ssl->setSslConfiguration(tls);
        server = ssl;
    }
    server->listen(address, 0);
    return server;
}
