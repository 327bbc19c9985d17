#include "http/linkrequest.h"

#include "http/linkrules.h"

#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

// What the socket takes from the system ahead of the reader: the header's bounds apply to what
// the reader is fed, this keeps what waits beside it small as well.
constexpr qint64 socketBufferSize = 64 * 1024;
constexpr qint64 readPiece = 16 * 1024;

} // namespace

LinkRequest::LinkRequest(QObject *parent) : QObject(parent) {}

LinkRequest::~LinkRequest() {
    dropSocket();
}

void LinkRequest::start(const QUrl &url, bool get, QTcpSocket *reused) {
    dropSocket();
    m_reader.reset();
    m_outcome = Outcome::Running;
    m_statusSeen = false;
    m_status = 0;
    m_phrase.clear();
    m_location.clear();
    m_errorText.clear();
    m_certificateFaults.clear();
    m_byteSeen = false;
    m_closeAsked = false;
    m_http11 = false;
    m_url = url;
    m_get = get;
    m_reused = reused != nullptr;
    m_tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    m_host = url.host(QUrl::FullyEncoded);
    const quint16 port = quint16(url.port(m_tls ? 443 : 80));
    m_block = LinkRules::requestBlock(url, get);

    if (reused) {
        m_socket = reused;
        reused->setParent(this);
        connect(reused, &QTcpSocket::readyRead, this, [this] { readAvailable(); });
        connect(reused, &QTcpSocket::errorOccurred, this, [this] { socketFailed(); });
        send();
        return;
    }
    QSslSocket *tls = m_tls ? new QSslSocket(this) : nullptr;
    m_socket = tls ? tls : new QTcpSocket(this);
    QTcpSocket *socket = m_socket;
    if (tls) {
        connect(tls, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            QStringList texts;
            for (const QSslError &e : errors)
                texts.append(e.errorString());
            m_certificateFaults = texts.join(QStringLiteral("; "));
        });
        connect(tls, &QSslSocket::encrypted, this, [this] { send(); });
    } else {
        connect(socket, &QTcpSocket::connected, this, [this] { send(); });
    }
    connect(socket, &QTcpSocket::readyRead, this, [this] { readAvailable(); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this] { socketFailed(); });
    socket->setReadBufferSize(socketBufferSize);
    if (tls)
        tls->connectToHostEncrypted(m_host, port);
    else
        socket->connectToHost(m_host, port);
}

void LinkRequest::send() {
    m_socket->write(m_block);
}

QTcpSocket *LinkRequest::takeConnection() {
    QTcpSocket *socket = m_kept;
    m_kept = nullptr;
    if (socket)
        socket->setParent(nullptr);
    return socket;
}

void LinkRequest::abort() {
    dropSocket();
}

void LinkRequest::dropSocket() {
    if (m_kept) {
        m_kept->abort();
        m_kept->deleteLater();
        m_kept = nullptr;
    }
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void LinkRequest::readAvailable() {
    char buffer[readPiece];
    while (m_socket && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(buffer, sizeof buffer);
        if (n <= 0)
            return;
        m_byteSeen = true;
        if (!feed(buffer, n))
            return;
    }
}

bool LinkRequest::feed(const char *data, qsizetype size) {
    qsizetype offset = 0;
    for (;;) {
        qsizetype used = 0;
        const ResponseReader::Event event = m_reader.next(data + offset, size - offset, &used);
        offset += used;
        switch (event) {
        case ResponseReader::Event::None:
            return true;
        case ResponseReader::Event::Line:
            if (!headerLine(m_reader.line()))
                return false;
            break;
        case ResponseReader::Event::HeaderEnd:
            if (!m_statusSeen) {
                end(Outcome::Failed, QStringLiteral("no HTTP status line"));
                return false;
            }
            if (m_status >= 100 && m_status < 200 && m_status != 101) {
                // An interim answer; the final one follows on the same connection.
                m_reader.reset();
                m_statusSeen = false;
                m_location.clear();
                break;
            }
            if (!m_get && m_http11 && !m_closeAsked && offset == size &&
                m_socket->bytesAvailable() == 0) {
                // A HEAD answer has no body: the connection may carry the next HEAD.
                m_socket->disconnect(this);
                m_kept = m_socket;
                m_socket = nullptr;
            }
            end(Outcome::Answered);
            return false;
        case ResponseReader::Event::Document:
            // Not reached: the request ends at the header's end.
            return true;
        case ResponseReader::Event::LineTooLong:
        case ResponseReader::Event::HeaderTooLong:
            end(Outcome::HeaderTooLong);
            return false;
        case ResponseReader::Event::HeaderCut:
            end(Outcome::Failed, QStringLiteral("Connection closed"));
            return false;
        }
    }
}

bool LinkRequest::headerLine(const QByteArray &line) {
    if (!m_statusSeen) {
        if (!LinkRules::readStatusLine(line, &m_status, &m_phrase)) {
            end(Outcome::Failed, QStringLiteral("no HTTP status line"));
            return false;
        }
        m_statusSeen = true;
        m_http11 = line.startsWith("HTTP/1.1");
        return true;
    }
    const QByteArray connection = LinkRules::fieldValue(line, "connection");
    if (!connection.isNull() && connection.toLower().contains("close"))
        m_closeAsked = true;
    const QByteArray location = LinkRules::fieldValue(line, "location");
    if (!location.isNull())
        m_location = location;
    return true;
}

void LinkRequest::remoteClosed() {
    // What the reader still holds: a header that did not end.
    m_reader.endInput();
    feed(nullptr, 0);
    if (m_outcome == Outcome::Running)
        end(Outcome::Failed, QStringLiteral("Connection closed"));
}

void LinkRequest::socketFailed() {
    if (!m_socket || m_outcome != Outcome::Running)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    if (m_reused && !m_byteSeen) {
        // The server closed the kept connection before this request reached it.
        start(m_url, m_get);
        return;
    }
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // Bytes may still wait unread before the close.
        readAvailable();
        if (m_outcome == Outcome::Running)
            remoteClosed();
        return;
    }
    if (!m_certificateFaults.isEmpty()) {
        end(Outcome::CertificateFault, m_certificateFaults);
        return;
    }
    if (error == QAbstractSocket::HostNotFoundError) {
        end(Outcome::Failed, QStringLiteral("Host %1 not found").arg(m_host));
        return;
    }
    end(Outcome::Failed, m_socket->errorString());
}

void LinkRequest::end(Outcome outcome, const QString &errorText) {
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_outcome = outcome;
    m_errorText = errorText;
    Q_EMIT done();
}
