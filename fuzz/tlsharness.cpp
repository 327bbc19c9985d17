#include "tlsharness.h"

#include "fuzzstream.h"
#include "harharness.h"
#include "http/ehttpexception.h"
#include "http/httpcli.h"
#include "http/httplogwriter.h"
#include "text/addressreader.h"
#include "tlsfuzzserver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <sys/socket.h>

namespace {

constexpr char loopback[] = "127.0.0.1";
// Far longer than any reply takes on loopback; only a request that never ends reaches it.
constexpr int watchdogMs = 10000;
// Event-loop turns a silent peer waits before the harness gives up on the request as a user
// would, with Abort.
constexpr int silenceTurns = 3;
constexpr char unnotifiedMessage[] = "*** Vantorel Message: The TLS connection ended without "
                                     "close_notify; the document may be incomplete";

// One reply's expansion; a megabyte of header or document is past every bound of the client.
char scratch[3 * 1024 * 1024];

// The peers' certificates: the test authority's for 127.0.0.1, one whose name holds CR, LF and
// ESC, one whose name holds NUL, DEL and a C1 control, a self-signed one and one for another
// host. The client trusts the test authority only.
const char *const certificateNames[] = {"tests/data/tls/server", "tests/data/tls/hostilename",
                                        "fuzz/tls/controlname", "tests/data/tls/selfsigned",
                                        "tests/data/tls/othername"};

QSslConfiguration serverConfiguration(const char *name) {
    const QString base = QStringLiteral(VANTOREL_SOURCE_DIR "/") + QLatin1String(name);
    const QList<QSslCertificate> certificate =
        QSslCertificate::fromPath(base + QStringLiteral(".pem"));
    QFile keyFile(base + QStringLiteral(".key"));
    if (certificate.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        qFatal("test certificate %s missing", name);
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(certificate.constFirst());
    c.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}

// TLS 1.2 record headers: type, version 3.3, length.
QByteArray record(uint8_t type, int length) {
    const char header[] = {char(type), 3, 3, char(length >> 8), char(length & 0xff)};
    return QByteArray(header, sizeof header);
}

// Qt's TLS backend goes on using the connection after it emits a signal (encrypted, errors): an
// abort inside a handler crashes it, so the peer aborts in the next turn of the event loop.
void abortLater(QSslSocket *socket) {
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
}

// Reads and drops what the client sent that the peer's TLS has not read yet.
void drainBelowTls(int fd) {
    char scratch[4096];
    while (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
}

} // namespace

struct TlsHarness::Peer final {
    QPointer<QSslSocket> socket;
    QByteArray reply;
    qsizetype cuts[FuzzStream::maxCuts] = {};
    int cutCount = 0;
    int nextCut = 0;
    qsizetype marks[FuzzStream::maxMarks] = {};
    uint8_t kinds[FuzzStream::maxMarks] = {};
    int markCount = 0;
    int nextMark = 0;
    qsizetype sent = 0;
    FuzzStream::Ending how = FuzzStream::Ending::Close;
    bool ending = false; // the reply is out, its ending waits for the write buffer to drain
    QByteArray request;
    bool started = false;
    bool plain = false;      // the peer does not speak TLS
    bool stopped = false;    // a mark ended the reply
    bool faulted = false;    // bytes went out below TLS that the client must take for a fault
    bool unnotified = false; // the connection ended without close_notify
    bool closeAwaitsRequest = false; // the reply is out, its close waits for the whole request
};

TlsHarness::TlsHarness() {
    for (const char *name : certificateNames)
        m_certificates.push_back(serverConfiguration(name));
    for (int i = 0; i < peerCount; ++i) {
        auto *server = new TlsFuzzServer(&m_context);
        server->listen(QHostAddress::LocalHost);
        m_servers[i] = server;
        m_ports[i] = server->serverPort();
        QObject::connect(server, &QTcpServer::newConnection, &m_context,
                         [this, server] { accept(server); });
    }
    m_cli = new THttpCli(&m_context);
    RequestOptions options;
    options.caCertificates =
        QSslCertificate::fromPath(QStringLiteral(VANTOREL_SOURCE_DIR "/tests/data/tls/ca.pem"));
    m_cli->setOptions(options);
    // Before the log writer's handlers: the header lines it then logs as received are exempt.
    QObject::connect(m_cli, &THttpCli::OnHeaderEnd, &m_context, [this] {
        m_log.expectRawLines(m_cli->ReceivedHeader());
        clientEvent();
    });
    QObject::connect(m_cli, &THttpCli::OnHeaderCut, &m_context,
                     [this] { m_log.expectRawLines(m_cli->ReceivedHeader()); });
    m_writer = new HttpLogWriter(m_cli, &m_log, &m_context);
    QObject::connect(m_cli, &THttpCli::OnHeaderData, &m_context, [this] { headerLine(); });
    QObject::connect(m_cli, &THttpCli::OnCookie, &m_context,
                     [this](const QByteArray &, bool &accept) {
                         accept = (m_events & 1) != 0;
                         clientEvent();
                     });
    QObject::connect(m_cli, &THttpCli::OnLocationChange, &m_context, [this] { relocating(); });
    QObject::connect(m_cli, &THttpCli::OnDocData, &m_context, [this](const char *, int len) {
        if (len < 1 || len > ResponseReader::maxPiece)
            fail("document piece of a wrong size");
        if (m_documentEnded)
            fail("document data after the document's end");
        m_documentData = true;
        clientEvent();
    });
    QObject::connect(m_cli, &THttpCli::OnDocEnd, &m_context, [this] {
        if (!m_documentData || m_documentEnded)
            fail("document end without data or twice");
        m_documentEnded = true;
        clientEvent();
    });
    QObject::connect(m_cli, &THttpCli::OnMessage, &m_context,
                     [this](const QByteArray &) { clientEvent(); });
    QObject::connect(m_cli, &THttpCli::OnHopChanged, &m_context, [this] {
        if (m_done > 0)
            fail("hop change after the request ended");
    });
    QObject::connect(m_cli, &THttpCli::OnRequestDone, &m_context,
                     [this](int, quint16 error) { requestDone(error); });
}

TlsHarness::~TlsHarness() = default;

const QList<HopTiming> &TlsHarness::hops() const {
    return m_cli->Hops();
}

void TlsHarness::fail(const char *why) {
    if (!m_error)
        m_error = why;
}

void TlsHarness::clientEvent() {
    if (m_done > 0)
        fail("client event after the request ended");
    if (++m_events == m_abortAt)
        m_cli->Abort();
}

void TlsHarness::requestDone(quint16 error) {
    clientEvent();
    ++m_done;
    if (error != 0)
        return;
    // Requests run one after another, so the last connection accepted is the one that ended.
    const Peer *last = m_peers.empty() ? nullptr : m_peers.back().get();
    if (!last)
        fail("Request Done (No Errors) without a connection");
    else if (m_cli->Hops().isEmpty() || !m_cli->Hops().constLast().tls)
        return; // relocated to http: what the peer sends is plain data
    else if (last->plain)
        fail("Request Done (No Errors) from a peer that does not speak TLS");
    else if (last->faulted)
        fail(m_cli->Hops().constLast().tlsVersion == "TLSv1.2"
                 ? "Request Done (No Errors) after a TLS fault the peer injected (TLS 1.2)"
                 : "Request Done (No Errors) after a TLS fault the peer injected");
    else if (last->unnotified && !m_log.lines().contains(QByteArray(unnotifiedMessage)))
        fail("Request Done (No Errors) after a close without close_notify, unannounced");
}

void TlsHarness::headerLine() {
    const QList<QByteArray> &header = m_cli->ReceivedHeader();
    if (header.isEmpty() || header.last().contains('\n'))
        fail("header line missing or holding a line end");
    if (!header.isEmpty()) {
        const HttpRules::HeaderLine h = HttpRules::readHeaderLine(header.last());
        HttpRules::Relocation r;
        if (h.kind == HttpRules::HeaderLine::Kind::Location &&
            HttpRules::relocate(m_target, h.value, &r))
            m_next = r.target;
    }
    clientEvent();
}

void TlsHarness::relocating() {
    if (++m_relocations > THttpCli::maxRelocations)
        fail("more relocations than the bound");
    m_target = m_next;
    m_documentData = false;
    m_documentEnded = false;
    const bool onLoopback =
        m_target.host == loopback && AddressReader::read(m_cli->Location()).host == loopback;
    clientEvent();
    if (!onLoopback)
        m_cli->Abort();
}

void TlsHarness::accept(QTcpServer *server) {
    const int index = int(std::find(m_servers, m_servers + peerCount, server) - m_servers);
    while (QTcpSocket *next = server->nextPendingConnection()) {
        auto *socket = static_cast<QSslSocket *>(next);
        socket->setParent(&m_context);
        auto peer = std::make_unique<Peer>();
        Peer *p = peer.get();
        p->socket = socket;
        p->plain = index == m_plainPeer;
        m_peers.push_back(std::move(peer));
        if (m_stream && !m_stream->atEnd()) {
            const qsizetype size = m_stream->expand(scratch, sizeof scratch);
            p->reply = QByteArray(scratch, size);
            p->cutCount = m_stream->cutCount();
            std::copy(m_stream->cuts(), m_stream->cuts() + p->cutCount, p->cuts);
            p->markCount = m_stream->markCount();
            std::copy(m_stream->markOffsets(), m_stream->markOffsets() + p->markCount, p->marks);
            std::copy(m_stream->markKinds(), m_stream->markKinds() + p->markCount, p->kinds);
            p->how = m_stream->ending();
        }
        QObject::connect(socket, &QSslSocket::bytesWritten, socket, [this, p] {
            if (p->ending && p->socket->bytesToWrite() == 0)
                end(p);
        });
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, p] {
            p->request += p->socket->readAll();
            if (!p->started && m_waitForRequest && p->request.contains("\r\n\r\n"))
                send(p);
            else if (p->closeAwaitsRequest && p->request.contains("\r\n\r\n")) {
                p->closeAwaitsRequest = false;
                end(p);
            }
        });
        // A handshake the client refused, or the client's alert after a fault: the peer is done.
        QObject::connect(socket, &QSslSocket::errorOccurred, socket, [socket] {
            if (socket->error() != QAbstractSocket::RemoteHostClosedError)
                abortLater(socket);
        });
        if (p->plain) {
            send(p);
            continue;
        }
        QObject::connect(socket, &QSslSocket::encrypted, socket, [this, p] {
            if (!m_waitForRequest)
                send(p);
        });
        socket->setSslConfiguration(m_certificates[size_t(m_certificate)]);
        if (m_tls12) {
            QSslConfiguration c = socket->sslConfiguration();
            c.setProtocol(QSsl::TlsV1_2);
            socket->setSslConfiguration(c);
        }
        socket->startServerEncryption();
    }
}

void TlsHarness::inject(Peer *p, uint8_t kind) {
    static const uint8_t descriptions[] = {0,  10, 20, 21, 22, 30, 40, 42,
                                           43, 46, 47, 48, 50, 51, 80, 90};
    const int fd = int(p->socket->socketDescriptor());
    QByteArray bytes;
    switch (kind % 8) {
    case 0:
        bytes = record(23, 64) + QByteArray(64, char(kind));
        break;
    case 1: {
        const int parameter = kind / 8;
        bytes = record(21, 2);
        bytes += char((parameter & 1) ? 1 : 2);
        bytes += char(descriptions[(parameter >> 1) % std::size(descriptions)]);
        break;
    }
    case 2:
        p->stopped = true;
        p->unnotified = true;
        ::shutdown(fd, SHUT_WR);
        return;
    case 3:
        // Cut short by the close, the record is a close without close_notify, not a fault.
        p->stopped = true;
        p->unnotified = true;
        bytes = record(23, 64) + QByteArray(16, char(kind));
        (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        return;
    case 4:
        bytes = record(23, 16384 + 2048 + 1) + QByteArray(32, char(kind));
        break;
    case 5:
        bytes = record(22, 4) + QByteArray("\x01\0\0\0", 4);
        break;
    case 6:
        bytes = record(20, 1) + '\x01';
        break;
    case 7:
        bytes = record(23, 0);
        break;
    }
    p->faulted = true;
    // Past the client's close the bytes go nowhere; no SIGPIPE.
    (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

void TlsHarness::send(Peer *p) {
    p->started = true;
    for (;;) {
        if (p->stopped || !p->socket || p->socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (p->nextMark < p->markCount && p->marks[p->nextMark] <= p->sent) {
            // Below TLS, after every encrypted byte already on its way.
            if (p->socket->encryptedBytesToWrite() > 0 || p->socket->bytesToWrite() > 0) {
                p->socket->flush();
                QTimer::singleShot(0, p->socket, [this, p] { send(p); });
                return;
            }
            inject(p, p->kinds[p->nextMark++]);
            continue;
        }
        while (p->nextCut < p->cutCount && p->cuts[p->nextCut] <= p->sent)
            ++p->nextCut;
        qsizetype upTo = p->nextCut < p->cutCount ? p->cuts[p->nextCut] : p->reply.size();
        const bool atMark = p->nextMark < p->markCount && p->marks[p->nextMark] < upTo;
        if (atMark)
            upTo = p->marks[p->nextMark];
        p->socket->write(p->reply.constData() + p->sent, upTo - p->sent);
        p->sent = upTo;
        if (atMark)
            continue;
        if (p->sent < p->reply.size() || p->nextMark < p->markCount) {
            // The rest goes out in a later turn of the event loop, so the client reads it apart.
            QTimer::singleShot(0, p->socket, [this, p] { send(p); });
            return;
        }
        end(p);
        return;
    }
}

void TlsHarness::end(Peer *p) {
    QSslSocket *socket = p->socket;
    if (!socket || p->stopped)
        return;
    p->ending = socket->bytesToWrite() > 0;
    if (p->ending)
        return;
    switch (p->how) {
    case FuzzStream::Ending::Close:
        // A close with the client's bytes unread resets the connection, and the reset discards
        // what the client has not read yet, an injected fault with it: the peer reads its input
        // first, as a server does before it closes. A peer that answered before the request
        // came waits for it, or the request arriving after the close would reset the connection
        // under a reply the client is still reading.
        if (!p->plain && !p->request.contains("\r\n\r\n")) {
            p->closeAwaitsRequest = true;
            return;
        }
        drainBelowTls(int(socket->socketDescriptor()));
        // With close_notify when the peer speaks TLS.
        socket->disconnectFromHost();
        break;
    case FuzzStream::Ending::Cut:
        p->unnotified = true;
        abortLater(socket);
        break;
    case FuzzStream::Ending::Silence: {
        auto wait = std::make_shared<int>(silenceTurns);
        auto *timer = new QTimer(socket);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, timer, wait] {
            if (--*wait > 0)
                return;
            timer->stop();
            m_cli->Abort();
        });
        timer->start();
        break;
    }
    }
}

const char *TlsHarness::run(const uint8_t *data, size_t size) {
    if (size < 3)
        return nullptr;
    FuzzStream stream(data + 3, size - 3);
    stream.setPorts(m_ports, peerCount);
    stream.setMarks(true);
    m_stream = &stream;
    m_waitForRequest = data[0] & 2;
    RequestOptions options = m_cli->options();
    options.insecure = data[0] & 16;
    m_cli->setOptions(options);
    m_tls12 = data[0] & 32;
    m_abortAt = data[1];
    m_certificate = (data[2] & 7) % int(m_certificates.size());
    m_plainPeer = ((data[2] >> 3) & 3) - 1;
    m_error = nullptr;
    m_events = 0;
    m_done = 0;
    m_relocations = 0;
    m_documentData = false;
    m_documentEnded = false;

    const quint16 port = m_ports[(data[0] >> 2) % peerCount];
    const QByteArray url = QByteArrayLiteral("https://") +
                           ((data[0] & 1) ? QByteArrayLiteral("user:pass@") : QByteArray()) +
                           loopback + ':' + QByteArray::number(port) + "/dir/page.exe";
    m_target = HttpRules::Target{loopback, port, "/dir/page.exe"};
    m_target.tls = true;
    m_next = m_target;
    m_cli->setURL(url);
    m_log.reset(url);

    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &m_context, [this, &timedOut] {
        timedOut = true;
        m_cli->Abort();
    });
    watchdog.start(watchdogMs);
    try {
        m_cli->Get();
    } catch (const EHttpException &) {
        if (m_cli->StatusCode() < 400)
            fail("exception with a status under 400");
    }
    watchdog.stop();
    if (timedOut)
        fail("request did not end");
    if (m_done != 1)
        fail("request did not end with exactly one OnRequestDone");
    if (m_cli->busy())
        fail("client busy after Get");
    fail(m_log.error());
    fail(HarHarness::checkArchive(m_cli->Hops(), QByteArrayLiteral("Vantorel Pro"),
                                  QByteArrayLiteral("1.0")));

    m_stream = nullptr;
    for (const auto &p : m_peers) {
        if (p->socket)
            p->socket->abort();
        delete p->socket;
    }
    m_peers.clear();
    for (QTcpServer *server : m_servers) {
        while (QTcpSocket *socket = server->nextPendingConnection())
            delete socket;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m_error;
}
