#pragma once

#include "common/listeningserver.h"

#include <QByteArray>
#include <QHash>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A loopback HTTP/1.1 server for the link check, listening on every 127.x address so that one
// server stands for several hosts. The path picks the answer:
//   /ok 200, /moved 301 -> /ok, /loop 301 -> /loop, /missing 404, /broken 500,
//   /nohead 405 on HEAD and 200 on GET, /silent never answers, /away 301 -> 127.0.0.2's /ok,
//   /ftp 301 -> an ftp address, /mail 302 -> a mailto: address, /page the page set; anything else
//   404.
// Answers of 200 whose header is sized by the query's number N:
//   /headerline?N  one line of N bytes (its line end not counted)
//   /headerlines?N N lines in all, the status line included
//   /headerbytes?N N bytes in all, every line end included, the empty line ending it not
// (what ResponseReader counts against its bounds).
// Every answer closes its connection, so open connections are requests in flight; the server
// counts them, in all and per address the client connected to. With setKeepAlive(), answers to
// HEAD leave out "Connection: close" and, unless closing anyway, keep the connection for more
// requests. /ok sets a cookie, which no later
// request may carry.
class LinkServer final : public QObject {
public:
    explicit LinkServer(const QSslConfiguration &tls = {}, QObject *parent = nullptr)
        : QObject(parent) {
        m_server = listeningServer(tls, QHostAddress::AnyIPv4, this);
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
    }

    quint16 port() const { return m_server->serverPort(); }
    QByteArray url(const QByteArray &path, const QByteArray &host = "127.0.0.1") const {
        const QByteArray scheme = qobject_cast<QSslServer *>(m_server) ? "https" : "http";
        return scheme + "://" + host + ':' + QByteArray::number(port()) + path;
    }
    // Served as /page (text/html), for a browser that loads the links' page from this server.
    void setPage(const QByteArray &html) { m_page = html; }
    enum class KeepAlive { Never, Kept, ClosedAnyway };
    void setKeepAlive(KeepAlive keepAlive) { m_keepAlive = keepAlive; }
    // Connections accepted so far.
    int connections() const { return m_connections; }
    // Each answer waits this long after its request arrived.
    void setAnswerDelay(int ms) { m_delay = ms; }

    int openNow() const { return m_open; }
    int maxOpen() const { return m_maxOpen; }
    int maxOpenPerHost() const { return m_maxOpenPerHost; }
    int requests() const { return m_requests; }
    // Method and path of every request, in arrival order.
    const QList<QByteArray> &requestLines() const { return m_lines; }
    // Every request's bytes up to and including the empty line, in arrival order.
    const QList<QByteArray> &requestHeads() const { return m_heads; }
    // Whether any request carried a Cookie or an Authorization header.
    bool sawCredentials() const { return m_sawCredentials; }

private:
    void accept() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            ++m_connections;
            const QString host = socket->localAddress().toString();
            ++m_open;
            m_maxOpen = std::max(m_maxOpen, m_open);
            m_maxOpenPerHost = std::max(m_maxOpenPerHost, ++m_openPerHost[host]);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, host] {
                --m_open;
                --m_openPerHost[host];
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end).toLower();
        const QList<QByteArray> request = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_heads.append(buffer.left(end + 4));
        m_buffers.remove(socket);
        ++m_requests;
        m_sawCredentials =
            m_sawCredentials || head.contains("\r\ncookie:") || head.contains("\r\nauthorization:");
        const QByteArray method = request.value(0);
        QByteArray path = request.value(1);
        m_lines.append(method + ' ' + path);
        const qsizetype mark = path.indexOf('?');
        const QByteArray query = mark < 0 ? QByteArray() : path.mid(mark + 1);
        path.truncate(mark < 0 ? path.size() : mark);
        if (path == "/silent")
            return;
        QByteArray answer = answerFor(method, path, query);
        const bool kept = m_keepAlive != KeepAlive::Never && method == "HEAD";
        if (kept)
            answer.replace("Connection: close\r\n", "");
        const bool close = !kept || m_keepAlive == KeepAlive::ClosedAnyway;
        QTimer::singleShot(m_delay, socket, [socket, answer, close] {
            socket->write(answer);
            if (close)
                socket->disconnectFromHost();
        });
    }

    static QByteArray sizedHeader(const QByteArray &path, qsizetype n) {
        const QByteArray status = "HTTP/1.1 200 OK\r\n";
        const QByteArray last = "Connection: close\r\n";
        if (path == "/headerline")
            return status + "X-A: " + QByteArray(n - 5, 'a') + "\r\n" + last + "\r\n";
        QByteArray head = status;
        if (path == "/headerlines") {
            for (qsizetype i = 2; i < n; ++i)
                head += "X-N: 1\r\n";
        } else {
            // Lines of up to 1000 bytes, the last one filling up to N.
            while (n - head.size() - last.size() > 1000)
                head += "X-B: " + QByteArray(1000 - 7, 'b') + "\r\n";
            head += "X-B: " + QByteArray(n - head.size() - last.size() - 7, 'b') + "\r\n";
        }
        return head + last + "\r\n";
    }

    QByteArray answerFor(const QByteArray &method, const QByteArray &path,
                         const QByteArray &query) const {
        auto reply = [](const QByteArray &status, const QByteArray &extra = {}) {
            return "HTTP/1.1 " + status + "\r\n" + extra +
                   "Content-Length: 0\r\nConnection: close\r\n\r\n";
        };
        auto moved = [&](const QByteArray &to) {
            return reply("301 Moved Permanently", "Location: " + to + "\r\n");
        };
        if (path == "/page")
            return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                   "Cache-Control: no-store\r\nContent-Length: " +
                   QByteArray::number(m_page.size()) + "\r\nConnection: close\r\n\r\n" + m_page;
        if (path == "/headerline" || path == "/headerlines" || path == "/headerbytes")
            return sizedHeader(path, query.toLongLong());
        if (path == "/ok")
            return reply("200 OK", "Set-Cookie: session=1; Path=/\r\n");
        if (path == "/moved")
            return moved("/ok");
        if (path == "/loop")
            return moved("/loop");
        if (path == "/broken")
            return reply("500 Internal Server Error");
        if (path == "/nohead")
            return method == "HEAD" ? reply("405 Method Not Allowed") : reply("200 OK");
        if (path == "/away")
            return moved(url("/ok", "127.0.0.2"));
        if (path == "/ftp")
            return moved("ftp://127.0.0.1/file");
        if (path == "/mail")
            return "HTTP/1.1 302 Found\r\nLocation: mailto:someone@example.org\r\n\r\n";
        return reply("404 Not Found");
    }

    QTcpServer *m_server;
    int m_delay = 0;
    KeepAlive m_keepAlive = KeepAlive::Never;
    int m_connections = 0;
    int m_open = 0;
    int m_maxOpen = 0;
    int m_maxOpenPerHost = 0;
    int m_requests = 0;
    bool m_sawCredentials = false;
    QHash<QString, int> m_openPerHost;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QByteArray> m_lines;
    QList<QByteArray> m_heads;
    QByteArray m_page;
};
