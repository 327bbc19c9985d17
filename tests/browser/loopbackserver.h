#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback HTTP/1.0 server for browser tests: serves the files of one folder, answers 404 for
// others, never lets the browser cache a reply, and can hold a request until released. The type is
// text/html for every file.
class LoopbackServer final : public QObject {
public:
    explicit LoopbackServer(const QString &folder) : m_folder(folder) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    // Requests seen per path.
    int requests(const QByteArray &path) const { return m_counts.value(path); }
    // The n-th request (1-based) for the path waits until release(). With midBody, the head and
    // the body up to "<!--hold-->" go out at once, and the rest waits.
    void holdRequest(const QByteArray &path, int n, bool midBody = false) {
        m_dropping.clear();
        m_hold = {path, n};
        m_holdMidBody = midBody;
    }
    void release() {
        m_dropping.clear();
        m_hold = {};
        const auto held = m_held;
        m_held.clear();
        for (const auto &socket : held) {
            if (socket)
                answer(socket);
        }
    }

    // Closes the held requests without an answer, and every later request for their path until
    // the next hold or release: the engine asks once more for a request closed unanswered.
    void dropHeld() {
        m_dropping = m_hold.first;
        m_hold = {};
        const auto held = m_held;
        m_held.clear();
        for (const auto &socket : held) {
            if (socket)
                socket->abort();
        }
    }

private:
    void accept() {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void readRequest(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer.append(socket->readAll());
        if (!buffer.contains("\r\n\r\n"))
            return;
        QByteArray path = buffer.split(' ').value(1);
        path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
        m_buffers.remove(socket);
        socket->setProperty("path", path);
        const int n = ++m_counts[path];
        if (!m_dropping.isEmpty() && path == m_dropping) {
            socket->abort();
            return;
        }
        if (path == m_hold.first && n == m_hold.second) {
            if (m_holdMidBody)
                answer(socket, true);
            m_held.append(socket);
            return;
        }
        answer(socket);
    }

    void answer(QTcpSocket *socket, bool upToHold = false) {
        const QByteArray path = socket->property("path").toByteArray();
        QFile file(m_folder + QString::fromUtf8(path));
        QByteArray status = "200 OK";
        QByteArray body;
        if (path.size() > 1 && file.open(QIODevice::ReadOnly)) {
            // A file whose name begins with "varying" is a server that sends another document on
            // each request: "%N" becomes the request's number.
            body = file.readAll();
            if (path.startsWith("/varying"))
                body.replace("%N", QByteArray::number(m_counts.value(path)));
        } else {
            status = "404 Not Found";
            body = "<html><body><h1>Not Found</h1></body></html>";
        }
        // What went out before the hold, if anything.
        const qsizetype sent = socket->property("sent").toLongLong();
        QByteArray out;
        if (!socket->property("headSent").toBool())
            out = "HTTP/1.0 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" +
                  // A path that begins with "/download" is a file to save, not a page to show.
                  (path.startsWith("/download") ? "Content-Disposition: attachment\r\n" : "") +
                  "Cache-Control: no-store\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n";
        const qsizetype hold = body.indexOf("<!--hold-->");
        const qsizetype end = upToHold && hold >= 0 ? hold : body.size();
        out += body.mid(sent, end - sent);
        socket->write(out);
        socket->setProperty("headSent", true);
        socket->setProperty("sent", qlonglong(end));
        if (!upToHold)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QString m_folder;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QByteArray, int> m_counts;
    QPair<QByteArray, int> m_hold;
    QByteArray m_dropping;
    bool m_holdMidBody = false;
    QList<QPointer<QTcpSocket>> m_held;
};
