/*
 * Wraps each accepted descriptor in a QSslSocket and queues it, unless adopting it fails.
 */
#include "tlsfuzzserver.h"

#include <QSslSocket>

void TlsFuzzServer::incomingConnection(qintptr descriptor) {
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}
