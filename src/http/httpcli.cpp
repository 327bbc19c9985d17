#include "http/httpcli.h"

#include "text/addressreader.h"
#include "http/ehttpexception.h"
#include "http/socketerrors.h"
#include "text/asciicase.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int rqTypeGet = 0;
constexpr int failedStatus = 404;
} // namespace

THttpCli::THttpCli(QObject *parent) : QObject(parent) {}

THttpCli::~THttpCli() {
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    if (m_loop)
        m_loop->quit();
}

void THttpCli::Get() {
    if (m_state != State::Ready)
        Abort();
    ++m_serial;
    m_receivedHeader.clear();
    m_contentType.clear();
    m_reasonPhrase.clear();
    m_statusCode = 0;
    m_documentName = HttpRules::documentName(m_url);
    m_location = m_url;
    m_relocations = 0;

    const Address address = AddressReader::read(m_url);
    if (address.host.isEmpty()) {
        m_statusCode = failedStatus;
        m_reasonPhrase = QByteArrayLiteral("No host name in the address");
        throw EHttpException(m_reasonPhrase, m_statusCode);
    }
    // Credentials go only to the host the user named, and only within this fetch.
    m_authHost = address.host;
    m_authorization = address.user.isEmpty() ? QByteArray() : address.user + ':' + address.password;

    HttpRules::Target target{address.host, 80, address.path};
    m_nextValid = HttpRules::portOf(address, &target.port);
    startLookup(target);

    QEventLoop loop;
    m_loop = &loop;
    if (m_state != State::Ready)
        loop.exec();
    if (m_loop == &loop) {
        // The loop was ended from outside (the application quits): the request ends here.
        m_loop = nullptr;
        Abort();
    }
    if (m_statusCode >= 400)
        throw EHttpException(m_reasonPhrase, m_statusCode);
}

void THttpCli::Abort() {
    if (m_state == State::Ready)
        return;
    closeSocket();
    m_statusCode = failedStatus;
    m_reasonPhrase = QByteArrayLiteral("Request aborted");
    const bool hadDocument = m_documentSeen;
    m_state = State::Ready;
    ++m_serial;
    if (m_loop) {
        m_loop->quit();
        m_loop = nullptr;
    }
    if (hadDocument)
        Q_EMIT OnDocEnd();
    Q_EMIT OnRequestDone(rqTypeGet, SocketErrors::Aborted);
}

void THttpCli::startLookup(const HttpRules::Target &target) {
    m_state = State::LookingUp;
    m_target = target;
    m_reader.reset();
    m_relocationPending = false;
    m_documentSeen = false;
    m_closeAfterRead = false;
    m_dnsResult.clear();
    const quint64 serial = m_serial;
    if (!m_nextValid) {
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == m_serial)
                fail(SocketErrors::AddressNotAvailable, QByteArrayLiteral("Invalid port"));
        });
        return;
    }
    QHostAddress literal;
    if (literal.setAddress(QString::fromLatin1(target.host)) &&
        literal.protocol() == QAbstractSocket::IPv4Protocol) {
        QTimer::singleShot(0, this, [this, serial, literal] {
            if (serial == m_serial)
                lookedUp(literal);
        });
        return;
    }
    m_lookupId = QHostInfo::lookupHost(
        QString::fromUtf8(target.host), this, [this, serial](const QHostInfo &info) {
            if (serial != m_serial)
                return;
            m_lookupId = -1;
            if (info.error() != QHostInfo::NoError) {
                fail(SocketErrors::fromLookup(info.error()), QByteArrayLiteral("Host not found"));
                return;
            }
            const QList<QHostAddress> addresses = info.addresses();
            for (const QHostAddress &a : addresses) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    lookedUp(a);
                    return;
                }
            }
            fail(SocketErrors::NoAddress, QByteArrayLiteral("Host has no IPv4 address"));
        });
}

void THttpCli::lookedUp(const QHostAddress &address) {
    m_dnsResult = address.toString().toLatin1();
    connectTo(address);
}

void THttpCli::connectTo(const QHostAddress &address) {
    m_state = State::Connecting;
    const quint64 serial = m_serial;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this, serial] {
        if (serial != m_serial)
            return;
        m_state = State::Receiving;
        const bool sendCredentials =
            !m_authorization.isNull() && AsciiCase::equalIgnoringCase(m_target.host, m_authHost);
        m_socket->write(
            HttpRules::requestBlock(m_target, sendCredentials ? m_authorization : QByteArray()));
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this, serial] {
        if (serial == m_serial)
            readAvailable();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this, serial] {
        if (serial == m_serial)
            remoteClosed();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this,
            [this, serial](QAbstractSocket::SocketError error) {
                if (serial != m_serial)
                    return;
                if (error == QAbstractSocket::RemoteHostClosedError &&
                    m_state == State::Receiving) {
                    remoteClosed();
                    return;
                }
                fail(SocketErrors::fromSocket(error, m_socket->errorString()),
                     m_socket->errorString().toLatin1());
            });
    m_socket->connectToHost(address, m_target.port);
}

void THttpCli::readAvailable() {
    const quint64 serial = m_serial;
    while (m_socket && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(m_buffer, sizeof m_buffer);
        if (n <= 0)
            return;
        if (!handleRead(m_buffer, n, serial))
            return;
    }
}

bool THttpCli::handleRead(const char *data, qsizetype size, quint64 serial) {
    qsizetype offset = 0;
    for (;;) {
        qsizetype used = 0;
        const ResponseReader::Event event = m_reader.next(data + offset, size - offset, &used);
        offset += used;
        switch (event) {
        case ResponseReader::Event::None:
            if (m_closeAfterRead) {
                // A status of 400 or more: what this read held has been handled, nothing more
                // is read and the document does not end.
                closeSocket();
                finish(0);
                return false;
            }
            return true;
        case ResponseReader::Event::Line:
            handleLine(m_reader.line());
            if (serial != m_serial)
                return false;
            break;
        case ResponseReader::Event::HeaderEnd: {
            const bool headerless = m_reader.headerless();
            const bool relocating = !headerless && m_relocationPending && !m_closeAfterRead;
            if (headerless && m_contentType.isEmpty())
                m_contentType = QByteArrayLiteral("text/html");
            if (!headerless && !relocating)
                m_documentName = HttpRules::renamedForContent(m_documentName, m_contentType);
            Q_EMIT OnHeaderEnd();
            if (serial != m_serial)
                return false;
            if (relocating) {
                followRelocation();
                return false;
            }
            break;
        }
        case ResponseReader::Event::Document:
            m_documentSeen = true;
            Q_EMIT OnDocData(m_reader.documentData(), static_cast<int>(m_reader.documentSize()));
            if (serial != m_serial)
                return false;
            break;
        case ResponseReader::Event::LineTooLong:
            Q_EMIT OnMessage(QByteArrayLiteral("Header line longer than ") +
                             QByteArray::number(ResponseReader::maxLineLength) +
                             QByteArrayLiteral(" bytes"));
            if (serial == m_serial)
                fail(SocketErrors::MessageTooLong, QByteArrayLiteral("Header line too long"));
            return false;
        }
    }
}

void THttpCli::handleLine(const QByteArray &line) {
    const quint64 serial = m_serial;
    m_receivedHeader.append(line);
    const HttpRules::HeaderLine h = HttpRules::readHeaderLine(line);
    switch (h.kind) {
    case HttpRules::HeaderLine::Kind::Status:
        m_statusCode = h.statusCode;
        m_reasonPhrase = h.value;
        if (m_statusCode >= 400)
            m_closeAfterRead = true;
        break;
    case HttpRules::HeaderLine::Kind::ContentType:
        m_contentType = AsciiCase::lower(h.value);
        break;
    case HttpRules::HeaderLine::Kind::Cookie: {
        bool accept = true;
        Q_EMIT OnCookie(h.value, accept);
        if (serial != m_serial)
            return;
        break;
    }
    case HttpRules::HeaderLine::Kind::Location: {
        HttpRules::Relocation r;
        m_relocationPending = true;
        m_nextValid = HttpRules::relocate(m_target, h.value, &r);
        if (m_nextValid) {
            m_next = r.target;
            m_location = r.location;
        }
        break;
    }
    case HttpRules::HeaderLine::Kind::Other:
        break;
    }
    Q_EMIT OnHeaderData();
}

void THttpCli::followRelocation() {
    closeSocket();
    const quint64 serial = m_serial;
    if (++m_relocations > maxRelocations) {
        Q_EMIT OnMessage(QByteArrayLiteral("Too many relocations (more than ") +
                         QByteArray::number(maxRelocations) + ')');
        if (serial == m_serial)
            fail(SocketErrors::TooManyRelocations, QByteArrayLiteral("Too many relocations"));
        return;
    }
    Q_EMIT OnLocationChange();
    if (serial != m_serial)
        return;
    startLookup(m_next);
}

void THttpCli::remoteClosed() {
    const quint64 serial = m_serial;
    // Bytes still buffered belong to the document.
    readAvailable();
    if (serial != m_serial)
        return;
    closeSocket();
    if (m_reader.inDocument() && m_documentSeen) {
        // The document ends once, even when a handler calls Abort from OnDocEnd.
        m_documentSeen = false;
        Q_EMIT OnDocEnd();
        if (serial != m_serial)
            return;
    }
    finish(0);
}

void THttpCli::fail(int error, const QByteArray &reason) {
    closeSocket();
    m_statusCode = failedStatus;
    m_reasonPhrase = reason;
    finish(error);
}

void THttpCli::finish(int error) {
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    m_state = State::Ready;
    ++m_serial;
    if (m_loop) {
        m_loop->quit();
        m_loop = nullptr;
    }
    Q_EMIT OnRequestDone(rqTypeGet, static_cast<quint16>(error));
}

void THttpCli::closeSocket() {
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}
