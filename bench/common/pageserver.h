#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <optional>

// Serves pages over HTTP/1.0; moved to a thread of its own, so that a stalled window does not
// stall the server as well. `page` answers a request's target (path and query) with the page's
// bytes, or nothing for a 404; it runs on the server's thread.
class PageServer final : public QObject {
public:
    using Pages = std::function<std::optional<QByteArray>(const QByteArray &target)>;

    explicit PageServer(Pages page) : m_page(std::move(page)), m_server(new QTcpServer(this)) {
        connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
    }
    quint16 port() const { return m_port; }

private:
    void accept() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void answer(QTcpSocket *socket) {
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QByteArray target = request.split(' ').value(1);
        m_requests.remove(socket);
        const std::optional<QByteArray> page = m_page(target);
        const QByteArray body = page.value_or("<html><body>not here</body></html>");
        socket->write("HTTP/1.0 " + QByteArray(page ? "200 OK" : "404 Not Found") +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(body);
        socket->disconnectFromHost();
    }

    Pages m_page;
    QTcpServer *m_server;
    quint16 m_port = 0;
    QHash<QTcpSocket *, QByteArray> m_requests;
};
