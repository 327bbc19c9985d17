#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// A loopback HTTP server on a thread of its own, so that it writes as fast as the client's side
// of the connection takes bytes whatever the test's thread does, as a server elsewhere would. It
// listens on every 127.x address. HEAD is answered 405; GET (and, with HeaderLine, HEAD as well)
// gets an answer without end:
//   Body        200, a body without Content-Length until the client closes
//   LongBody    200, Content-Length 1 TiB
//   Chunked     200, chunked, no last chunk
//   HeaderLine  "HTTP/1.1 200 OK\r\nX-A: " and a header line that never ends
// It counts the bytes of the endless part that the system took from it (what waits in this
// process is not counted), and the connections still open.
//
// holdOnGet() stands for a busy window: the thread the server was made in is held as a GET
// arrives. That hold is queued before the answer's first byte goes out, so it comes before
// anything the client's side could make of the answer.
class FloodServer final : public QObject {
public:
    enum class Flood { Body, LongBody, Chunked, HeaderLine };

    explicit FloodServer(Flood flood, QObject *parent = nullptr)
        : QObject(parent), m_flood(flood), m_context(new QObject) {
        m_context->moveToThread(&m_thread);
        // Deferred deletes run as the thread ends: the server and its sockets go in their thread.
        connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_context, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~FloodServer() override {
        m_thread.quit();
        m_thread.wait();
    }

    QByteArray url(const QByteArray &path, const QByteArray &host = "127.0.0.1") const {
        return "http://" + host + ':' + QByteArray::number(m_port) + path;
    }
    qint64 floodBytes() const { return m_floodBytes; }
    // Each GET holds this object's thread until the flood has passed `bytes` or `ms` are over.
    void holdOnGet(int ms, qint64 bytes) {
        m_holdMs = ms;
        m_holdBytes = bytes;
    }
    int openNow() const { return m_open; }
    int requests() const { return m_requests; }

private:
    // In the server's thread from here on.
    void listen() {
        auto *server = new QTcpServer(m_context);
        server->listen(QHostAddress::AnyIPv4, 0);
        m_port = server->serverPort();
        connect(server, &QTcpServer::pendingConnectionAvailable, m_context, [this, server] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                socket->setParent(m_context);
                // A small fixed send buffer: the count is then what the client's side took,
                // give or take its own receive buffer.
                socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
                ++m_open;
                connect(socket, &QTcpSocket::disconnected, m_context, [this, socket] {
                    --m_open;
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, m_context,
                        [this, socket] { read(socket); });
            }
        });
    }

    void read(QTcpSocket *socket) {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        ++m_requests;
        if (request.startsWith("GET ") && m_holdMs > 0)
            QMetaObject::invokeMethod(
                this, [this] { hold(); }, Qt::QueuedConnection);
        if (request.startsWith("HEAD ") && m_flood != Flood::HeaderLine) {
            socket->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n"
                          "Connection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 200 OK\r\n";
        QByteArray piece(64 * 1024, 'x');
        switch (m_flood) {
        case Flood::Body:
            head += "Connection: close\r\n\r\n";
            break;
        case Flood::LongBody:
            head += "Content-Length: 1099511627776\r\nConnection: close\r\n\r\n";
            break;
        case Flood::Chunked:
            head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            piece = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            break;
        case Flood::HeaderLine:
            head += "X-A: ";
            break;
        }
        const qint64 headSize = head.size();
        connect(socket, &QTcpSocket::bytesWritten, m_context,
                [this, socket, piece, headLeft = headSize](qint64 n) mutable {
                    const qint64 fromHead = std::min(n, headLeft);
                    headLeft -= fromHead;
                    m_floodBytes += n - fromHead;
                    m_flowed.wakeAll();
                    if (socket->state() == QAbstractSocket::ConnectedState &&
                        socket->bytesToWrite() < piece.size())
                        socket->write(piece);
                });
        socket->write(head + piece);
    }

    // In this object's thread.
    void hold() {
        const QDeadlineTimer deadline(m_holdMs);
        QMutexLocker locker(&m_mutex);
        while (m_floodBytes < m_holdBytes && !deadline.hasExpired())
            m_flowed.wait(&m_mutex, deadline);
    }

    const Flood m_flood;
    QThread m_thread;
    QObject *m_context;
    quint16 m_port = 0;
    std::atomic<qint64> m_floodBytes{0};
    std::atomic<int> m_open{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_holdMs{0};
    std::atomic<qint64> m_holdBytes{0};
    QMutex m_mutex;
    QWaitCondition m_flowed;
};
