#include "http/httpcli.h"

#include "http/ehttpexception.h"
#include "http/requestprofiles.h"
#include "http/socketerrors.h"
#include "http/tlserrors.h"
#include "text/addressreader.h"
#include "text/asciicase.h"
#include "text/controlescape.h"
#include "text/durationtext.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int rqTypeGet = 0;
constexpr int failedStatus = 404;
// What the socket takes from the system at once, over TLS too. Unbounded, it took whatever had
// queued up into a fresh block each time, and filling those cold blocks cost more than the
// transfer itself (over TLS twice the time of the bounded read, since each block is copied on
// into OpenSSL); the bound also stays below malloc's mapping threshold, so reads cause no page
// faults. A bound leaves more of the reply in the system's buffer for longer, where a reset from
// the peer discards it: that is a reset's nature, not a close's, and a server that reads the
// request before it closes does not reset.
constexpr qint64 socketBufferSize = 64 * 1024;
// The request block's lines as an archive shows them: the credentials masked.
QList<QByteArray> requestLines(const QByteArray &block) {
    QList<QByteArray> lines = block.split('\n');
    lines.removeLast(); // after the final LF
    lines.removeLast(); // the empty line ending the block
    for (QByteArray &line : lines) {
        line.chop(1); // CR
        line = RequestProfiles::masked(line);
    }
    return lines;
}
} // namespace

THttpCli::THttpCli(QObject *parent) : QObject(parent), m_idleTimer(new QTimer(this)) {
    m_idleTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the wait is never shorter than the time asked.
    m_idleTimer->setTimerType(Qt::PreciseTimer);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { idleTimerFired(); });
    // First of the message's receivers, so the hop has it before any handler runs.
    connect(this, &THttpCli::OnMessage, this, [this](const QByteArray &text) {
        if (!m_hops.isEmpty())
            m_hops.last().messages.append(text);
    });
}

void THttpCli::setOptions(const RequestOptions &options) {
    m_options = options;
}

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
    m_hops.clear();

    const Address address = AddressReader::read(m_url);
    if (address.host.isEmpty()) {
        m_statusCode = failedStatus;
        m_reasonPhrase = QByteArrayLiteral("No host name in the address");
        throw EHttpException(m_reasonPhrase, m_statusCode);
    }
    m_authorization = address.user.isEmpty() ? QByteArray() : address.user + ':' + address.password;

    HttpRules::Target target{address.host, 80, address.path};
    target.tls = HttpRules::isTlsScheme(address.scheme);
    m_nextValid = HttpRules::portOf(address, &target.port);
    // Credentials go only to the scheme, host and port the user named, and only within this fetch.
    m_authTarget = target;
    if (m_url.contains('\r') || m_url.contains('\n')) {
        // A line break would end the request line early and let the rest pass as header lines.
        m_state = State::LookingUp;
        const quint64 serial = m_serial;
        QTimer::singleShot(0, this, [this, serial] {
            if (serial != m_serial)
                return;
            reportAndFail(
                QByteArrayLiteral("The address holds a line break (CR or LF); nothing was sent"),
                SocketErrors::InvalidArgument, QByteArrayLiteral("Line break in the address"));
        });
    } else {
        startLookup(target);
    }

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
    m_idleTimer->stop();
    m_statusCode = failedStatus;
    m_reasonPhrase = QByteArrayLiteral("Request aborted");
    // A reply of 400 or more never ends as a document, not even when cut short.
    const bool hadDocument = m_documentSeen && !m_errorStatus;
    m_state = State::Ready;
    ++m_serial;
    if (m_loop) {
        m_loop->quit();
        m_loop = nullptr;
    }
    if (hadDocument)
        Q_EMIT OnDocEnd();
    endHop(HopTiming::End::Aborted, SocketErrors::Aborted);
    Q_EMIT OnRequestDone(rqTypeGet, SocketErrors::Aborted);
}

void THttpCli::startLookup(const HttpRules::Target &target) {
    m_state = State::LookingUp;
    m_target = target;
    if (m_options.idleTimeoutMs > 0) {
        m_sinceLastByte.start();
        m_idleTimer->start(m_options.idleTimeoutMs);
    }
    m_reader.reset();
    m_relocationPending = false;
    m_documentSeen = false;
    m_errorStatus = false;
    m_closeNotified = false;
    m_tlsFault.clear();
    m_dnsResult.clear();
    m_certificateFaults.clear();
    m_handshaking = false;
    m_contentLength = -1;
    m_transferCodings.clear();
    m_contentCodings.clear();
    m_body.start(BodyDecoder::Framing());
    beginHop(target);
    const quint64 serial = m_serial;
    const int index = static_cast<int>(m_hops.size() - 1);
    // After the lookup is under way: a handler may end the request.
    auto begun = [this, index] {
        Q_EMIT OnHopChanged(index);
    };
    if (!m_nextValid) {
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == m_serial)
                fail(SocketErrors::AddressNotAvailable, QByteArrayLiteral("Invalid port"));
        });
        begun();
        return;
    }
    QHostAddress literal;
    if (literal.setAddress(QString::fromLatin1(target.host)) &&
        literal.protocol() == QAbstractSocket::IPv4Protocol) {
        QTimer::singleShot(0, this, [this, serial, literal] {
            if (serial == m_serial)
                lookedUp(literal);
        });
        begun();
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
    begun();
}

void THttpCli::lookedUp(const QHostAddress &address) {
    m_dnsResult = address.toString().toLatin1();
    hop().lookupDone = hopTime();
    hop().remoteAddress = m_dnsResult;
    hop().remotePort = m_target.port;
    const quint64 serial = m_serial;
    hopChanged();
    if (serial != m_serial)
        return;
    if (m_target.tls && !QSslSocket::supportsSsl()) {
        reportAndFail(QByteArrayLiteral("TLS is not available on this system"),
                      TlsErrors::ChannelError, QByteArrayLiteral("TLS not available"));
        return;
    }
    connectTo(address);
}

void THttpCli::connectTo(const QHostAddress &address) {
    m_state = State::Connecting;
    const quint64 serial = m_serial;
    QSslSocket *tls = m_target.tls ? new QSslSocket(this) : nullptr;
    m_socket = tls ? tls : new QTcpSocket(this);
    if (tls)
        setUpTls(tls, serial);
    connect(m_socket, &QTcpSocket::connected, this, [this, serial, tls] {
        if (serial != m_serial)
            return;
        hop().connected = hopTime();
        if (!tls) {
            sendRequest();
            return;
        }
        m_handshaking = true;
        hopChanged();
        if (serial == m_serial)
            tls->startClientEncryption();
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
                if (m_handshaking || error == QAbstractSocket::SslInternalError ||
                    error == QAbstractSocket::SslInvalidUserDataError) {
                    tlsFailed(m_socket->errorString().toUtf8());
                    return;
                }
                fail(SocketErrors::fromSocket(error, m_socket->errorString()),
                     m_socket->errorString().toLatin1());
            });
    m_socket->setReadBufferSize(socketBufferSize);
    m_socket->connectToHost(address, m_target.port);
}

void THttpCli::sendRequest() {
    m_state = State::Receiving;
    const QByteArray block =
        RequestProfiles::hopBlock(m_options, m_target, m_authTarget, m_authorization);
    hop().requestLines = requestLines(block);
    hop().requestBytes = block.size();
    m_socket->write(block);
    hop().requestSent = hopTime();
    // Over TLS 1.2 the flush can read the reply, and with it end the request or follow a
    // relocation: what belongs to this hop is recorded before it, and nothing after it unless the
    // request and the hop are still the same.
    const quint64 serial = m_serial;
    const int index = static_cast<int>(m_hops.size() - 1);
    m_socket->flush();
    if (serial != m_serial || index != m_hops.size() - 1 || m_state != State::Receiving ||
        hop().ended >= 0)
        return;
    Q_EMIT OnHopChanged(index);
}

void THttpCli::readAvailable() {
    const quint64 serial = m_serial;
    while (m_socket && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(m_buffer, sizeof m_buffer);
        if (n <= 0)
            return;
        // No clock per read: reading the clock can be a system call.
        if (m_hops.constLast().firstByte < 0) {
            hop().firstByte = hopTime();
            hopChanged();
            if (serial != m_serial)
                return;
        }
        if (m_options.idleTimeoutMs > 0)
            m_sinceLastByte.start();
        if (!handleRead(m_buffer, n, serial))
            return;
    }
}

bool THttpCli::handleRead(const char *data, qsizetype size, quint64 serial) {
    qsizetype offset = 0;
    for (;;) {
        qsizetype used = 0;
        const bool inHeader = !m_reader.inDocument();
        const ResponseReader::Event event = m_reader.next(data + offset, size - offset, &used);
        offset += used;
        if (inHeader)
            hop().headerBytes += used;
        switch (event) {
        case ResponseReader::Event::None:
            return true;
        case ResponseReader::Event::Line:
            handleLine(m_reader.line());
            if (serial != m_serial)
                return false;
            break;
        case ResponseReader::Event::HeaderEnd: {
            const bool headerless = m_reader.headerless();
            const bool relocating = !headerless && m_relocationPending && !m_errorStatus;
            if (headerless && m_contentType.isEmpty())
                m_contentType = QByteArrayLiteral("text/html");
            // Without a header, what was read so far is the document's beginning.
            if (headerless) {
                hop().headerBytes = 0;
                hop().contentType = m_contentType;
            }
            if (!headerless && !relocating)
                m_documentName = HttpRules::renamedForContent(m_documentName, m_contentType);
            Q_EMIT OnHeaderEnd();
            if (serial != m_serial)
                return false;
            if (relocating) {
                followRelocation();
                return false;
            }
            if (!headerless && !startBody(serial))
                return false;
            break;
        }
        case ResponseReader::Event::Document:
            if (!documentPiece(m_reader.documentData(), m_reader.documentSize(), serial))
                return false;
            break;
        case ResponseReader::Event::LineTooLong:
            reportAndFail(QByteArrayLiteral("Header line longer than ") +
                              QByteArray::number(ResponseReader::maxLineLength) +
                              QByteArrayLiteral(" bytes"),
                          SocketErrors::MessageTooLong, QByteArrayLiteral("Header line too long"));
            return false;
        case ResponseReader::Event::HeaderTooLong:
            // The lines within the bound are shown, as for a header cut off by the close.
            Q_EMIT OnHeaderCut();
            if (serial != m_serial)
                return false;
            reportAndFail(QByteArrayLiteral("Header longer than ") +
                              QByteArray::number(ResponseReader::maxHeaderBytes) +
                              QByteArrayLiteral(" bytes or ") +
                              QByteArray::number(ResponseReader::maxHeaderLines) +
                              QByteArrayLiteral(" lines"),
                          SocketErrors::MessageTooLong, QByteArrayLiteral("Header too long"));
            return false;
        case ResponseReader::Event::HeaderCut:
            Q_EMIT OnHeaderCut();
            if (serial != m_serial)
                return false;
            reportAndFail(QByteArrayLiteral("Connection closed before the end of the header"),
                          SocketErrors::ConnectionReset, QByteArrayLiteral("Header cut off"));
            return false;
        }
    }
}

void THttpCli::handleLine(const QByteArray &line) {
    const quint64 serial = m_serial;
    m_receivedHeader.append(line);
    hop().responseLines.append(line);
    const HttpRules::HeaderLine h = HttpRules::readHeaderLine(line);
    switch (h.kind) {
    case HttpRules::HeaderLine::Kind::Status:
        m_statusCode = h.statusCode;
        m_reasonPhrase = h.value;
        hop().statusCode = h.statusCode;
        hop().reasonPhrase = h.value;
        if (m_statusCode >= 400)
            m_errorStatus = true;
        break;
    case HttpRules::HeaderLine::Kind::ContentType:
        m_contentType = AsciiCase::lower(h.value);
        hop().contentType = m_contentType;
        break;
    case HttpRules::HeaderLine::Kind::ContentLength:
        m_contentLength = h.length;
        break;
    case HttpRules::HeaderLine::Kind::Cookie: {
        bool accept = true;
        Q_EMIT OnCookie(h.value, accept);
        if (serial != m_serial)
            return;
        hop().cookies.append({h.value, accept});
        break;
    }
    case HttpRules::HeaderLine::Kind::Location: {
        HttpRules::Relocation r;
        m_relocationPending = true;
        hop().location = h.value;
        m_nextValid = HttpRules::relocate(m_target, h.value, &r);
        if (m_nextValid) {
            m_next = r.target;
            m_location = r.location;
        }
        break;
    }
    case HttpRules::HeaderLine::Kind::TransferEncoding:
        m_transferCodings += BodyDecoder::codings(h.value);
        break;
    case HttpRules::HeaderLine::Kind::ContentEncoding:
        m_contentCodings += BodyDecoder::codings(h.value);
        break;
    case HttpRules::HeaderLine::Kind::Other:
        break;
    }
    Q_EMIT OnHeaderData();
}

void THttpCli::followRelocation() {
    closeSocket();
    const quint64 serial = m_serial;
    if (++m_relocations > maxRelocations) {
        reportAndFail(QByteArrayLiteral("Too many relocations (more than ") +
                          QByteArray::number(maxRelocations) + ')',
                      SocketErrors::TooManyRelocations, QByteArrayLiteral("Too many relocations"));
        return;
    }
    endHop(HopTiming::End::Relocated, 0);
    if (serial != m_serial)
        return;
    Q_EMIT OnLocationChange();
    if (serial != m_serial)
        return;
    startLookup(m_next);
}

bool THttpCli::startBody(quint64 serial) {
    // The design request's reply is read as it always was: nothing decoded.
    QList<QByteArray> codings;
    if (m_options.http11()) {
        codings = m_contentCodings;
        // Transfer codings before a final chunked were applied after the content codings.
        codings += m_transferCodings;
        if (!codings.isEmpty() && codings.constLast() == "chunked")
            codings.removeLast();
    }
    m_body.start(BodyDecoder::framingOf(m_options.http11(), m_options.head(), m_statusCode,
                                        m_transferCodings, m_contentLength),
                 codings);
    if (!m_body.complete())
        return true;
    // No body follows (HEAD, 204, 304, Content-Length: 0): the reply ends with its header, also
    // on a connection the server keeps open.
    closeSocket();
    if (!bodyEnded(serial))
        return false;
    finish(0);
    return false;
}

bool THttpCli::documentPiece(const char *data, qsizetype size, quint64 serial) {
    const qsizetype taken = m_body.feed(data, size);
    if (taken > 0) {
        m_documentSeen = true;
        hop().documentBytes += taken;
        Q_EMIT OnDocData(data, static_cast<int>(taken));
        if (serial != m_serial)
            return false;
        if (m_body.outputSize() > 0) {
            Q_EMIT OnDecodedData(m_body.outputData(), m_body.outputSize());
            if (serial != m_serial)
                return false;
        }
        const QByteArray note = m_body.takeNote();
        if (!note.isEmpty()) {
            Q_EMIT OnMessage(note);
            if (serial != m_serial)
                return false;
        }
    }
    if (m_body.malformed()) {
        reportAndFail("Malformed chunked body: " + m_body.fault() + " (after " +
                          QByteArray::number(m_body.encodedBytes()) + " bytes of the body)",
                      SocketErrors::InvalidServerResponse,
                      QByteArrayLiteral("Malformed chunked body"));
        return false;
    }
    if (!m_body.complete())
        return true;
    // The body's own end: what follows it is not read, so the reply ends here even on a
    // connection the server keeps open.
    if (hop().firstByte >= 0)
        hop().lastByte = hopTime();
    closeSocket();
    if (!bodyEnded(serial))
        return false;
    if (m_documentSeen && !m_errorStatus) {
        m_documentSeen = false;
        Q_EMIT OnDocEnd();
        if (serial != m_serial)
            return false;
    }
    finish(0);
    return false;
}

bool THttpCli::bodyEnded(quint64 serial) {
    // A reply without a body (HEAD, 304) has nothing decoded, whatever its codings say.
    if (!m_body.decodes() || m_body.encodedBytes() == 0)
        return true;
    m_body.finish();
    const QByteArray note = m_body.takeNote();
    if (!note.isEmpty()) {
        Q_EMIT OnMessage(note);
        if (serial != m_serial)
            return false;
    }
    hop().trailerLines = m_body.trailerLines();
    hop().decodedBytes = m_body.decodedBytes();
    Q_EMIT OnBodyDecoded();
    return serial == m_serial;
}

void THttpCli::idleTimerFired() {
    if (m_state == State::Ready)
        return;
    const qint64 leftNs =
        qint64(m_options.idleTimeoutMs) * 1000000 - m_sinceLastByte.nsecsElapsed();
    if (leftNs > 0) {
        // Bytes came since the timer was set (or it fired a fraction early): wait for the rest of
        // the time from the last one, rounded up to whole milliseconds.
        m_idleTimer->start(static_cast<int>((leftNs + 999999) / 1000000));
        return;
    }
    // Handshake bytes do not count as received: only the document's bytes restart the wait.
    const QByteArray what = m_handshaking ? QByteArrayLiteral("TLS handshake not finished within ")
                                          : QByteArrayLiteral("Nothing received for ");
    reportAndFail(what + DurationText::seconds(m_options.idleTimeoutMs), SocketErrors::TimedOut,
                  QByteArrayLiteral("Timed out"));
}

void THttpCli::remoteClosed() {
    const quint64 serial = m_serial;
    if (m_hops.constLast().firstByte >= 0)
        hop().lastByte = hopTime();
    // Bytes still buffered belong to the document.
    readAvailable();
    if (serial != m_serial)
        return;
    if (!m_tlsFault.isEmpty()) {
        tlsFailed(m_tlsFault);
        return;
    }
    const bool unnotified = m_target.tls && !m_closeNotified;
    closeSocket();
    // What the reader still holds: a last line without its end, or a header that never ended.
    m_reader.endInput();
    if (!handleRead(nullptr, 0, serial))
        return;
    if (unnotified) {
        // Servers often close without close_notify, so this alone is no failure; but then the
        // close may be an attacker's, and only an announced length can tell the document short.
        Q_EMIT OnMessage(QByteArrayLiteral("The TLS connection ended without close_notify; the "
                                           "document may be incomplete"));
        if (serial != m_serial)
            return;
        const qint64 arrived = m_hops.constLast().documentBytes;
        if (m_reader.inDocument() && !m_reader.headerless() && m_contentLength > arrived) {
            reportAndFail(QByteArrayLiteral("Document ended after ") + QByteArray::number(arrived) +
                              QByteArrayLiteral(" of the ") + QByteArray::number(m_contentLength) +
                              QByteArrayLiteral(" bytes announced"),
                          SocketErrors::ConnectionReset, QByteArrayLiteral("Document cut off"));
            return;
        }
    }
    if (m_reader.inDocument() && !m_reader.headerless()) {
        if (!bodyEnded(serial))
            return;
        if (m_body.cutShort()) {
            reportAndFail(QByteArrayLiteral("Connection closed before the last chunk"),
                          SocketErrors::ConnectionReset, QByteArrayLiteral("Document cut off"));
            return;
        }
    }
    // A status of 400 or more is read to its end but does not end as a document.
    if (m_reader.inDocument() && m_documentSeen && !m_errorStatus) {
        // The document ends once, even when a handler calls Abort from OnDocEnd.
        m_documentSeen = false;
        Q_EMIT OnDocEnd();
        if (serial != m_serial)
            return;
    }
    finish(0);
}

void THttpCli::reportAndFail(const QByteArray &message, int error, const QByteArray &reason) {
    const quint64 serial = m_serial;
    Q_EMIT OnMessage(ControlEscape::escaped(message));
    // A handler of the message may have ended this request or begun another.
    if (serial == m_serial)
        fail(error, reason);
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
    m_idleTimer->stop();
    m_state = State::Ready;
    ++m_serial;
    if (m_loop) {
        m_loop->quit();
        m_loop = nullptr;
    }
    endHop(error != 0 ? HopTiming::End::Failed : HopTiming::End::Done, error);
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
