/*
 * Turns one fuzz input into a full HTTP exchange and reports the first broken rule. run() resets
 * the per-request state and calls Get(); while that waits, accept() takes each connection's reply
 * from the shared stream, and send() and end() play it out. The client's signals meanwhile reach
 * clientEvent(), headerLine() and relocating(), which count events and follow the target. The
 * servers and the client live on from input to input, so run() must clear every socket before it
 * returns.
 */
#include "clientharness.h"

#include "fuzzstream.h"
#include "http/ehttpexception.h"
#include "http/httpcli.h"
#include "text/addressreader.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr char loopback[] = "127.0.0.1";
// Far longer than any reply takes on loopback; only a request that never ends reaches it.
constexpr int watchdogMs = 10000;
// Event-loop turns a silent peer waits before the harness gives up on the request as a user
// would, with Abort.
constexpr int silenceTurns = 3;

// One reply's expansion; a megabyte of header or document is past every bound of the client.
char scratch[3 * 1024 * 1024];

} // namespace

// One accepted connection and how far its reply has got. sent only grows, nextCut moves past the
// cuts already reached, and a deleted socket reads as null through the QPointer.
struct ClientHarness::Peer final {
    QPointer<QTcpSocket> socket;
    QByteArray reply;
    qsizetype cuts[FuzzStream::maxCuts] = {};
    int cutCount = 0;
    int nextCut = 0;
    qsizetype sent = 0;
    FuzzStream::Ending how = FuzzStream::Ending::Close;
    bool ending = false; // the reply is out, its ending waits for the write buffer to drain
    QByteArray request;
    bool started = false;
};

ClientHarness::ClientHarness() {
    for (int i = 0; i < peerCount; ++i) {
        auto *server = new QTcpServer(&m_context);
        server->listen(QHostAddress::LocalHost);
        m_servers[i] = server;
        m_ports[i] = server->serverPort();
        QObject::connect(server, &QTcpServer::newConnection, &m_context,
                         [this, server] { accept(server); });
    }
    m_cli = new THttpCli(&m_context);
    QObject::connect(m_cli, &THttpCli::OnHeaderData, &m_context, [this] { headerLine(); });
    QObject::connect(m_cli, &THttpCli::OnHeaderEnd, &m_context, [this] { clientEvent(); });
    QObject::connect(m_cli, &THttpCli::OnCookie, &m_context,
                     [this](const QByteArray &, bool &accept) {
                         // m_events is read before clientEvent() raises it: a cookie that follows
                         // an odd number of events is accepted, one after an even number is
                         // refused.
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
    QObject::connect(m_cli, &THttpCli::OnRequestDone, &m_context, [this](int, quint16) {
        // The check runs before the count goes up, so the first OnRequestDone passes, while a
        // second one or a later event finds m_done at 1 and fails.
        clientEvent();
        ++m_done;
    });
}

ClientHarness::~ClientHarness() = default;

void ClientHarness::fail(const char *why) {
    if (!m_error)
        m_error = why;
}

void ClientHarness::clientEvent() {
    if (m_done > 0)
        fail("client event after the request ended");
    // The count is at least 1 here, so an m_abortAt of 0 matches no event, and 3 aborts inside the
    // third.
    if (++m_events == m_abortAt)
        m_cli->Abort();
}

void ClientHarness::headerLine() {
    const QList<QByteArray> &header = m_cli->ReceivedHeader();
    if (header.isEmpty() || header.last().contains('\n'))
        fail("header line missing or holding a line end");
    if (!header.isEmpty()) {
        const HttpRules::HeaderLine h = HttpRules::readHeaderLine(header.last());
        HttpRules::Relocation r;
        // The last Location line that gives a relocation wins. It waits in m_next, because further
        // header lines of this reply still belong to the old target.
        if (h.kind == HttpRules::HeaderLine::Kind::Location &&
            HttpRules::relocate(m_target, h.value, &r))
            m_next = r.target;
    }
    clientEvent();
}

void ClientHarness::relocating() {
    if (++m_relocations > THttpCli::maxRelocations)
        fail("more relocations than the bound");
    m_target = m_next;
    m_documentData = false;
    m_documentEnded = false;
    // Both the harness's own reading and the client's Location must name loopback, so a
    // disagreement between the two stops the request as well.
    const bool onLoopback =
        m_target.host == loopback && AddressReader::read(m_cli->Location()).host == loopback;
    clientEvent();
    if (!onLoopback)
        m_cli->Abort();
}

void ClientHarness::accept(QTcpServer *server) {
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        socket->setParent(&m_context);
        auto peer = std::make_unique<Peer>();
        Peer *p = peer.get();
        p->socket = socket;
        m_peers.push_back(std::move(peer));
        // Replies are handed out in the order of acceptance, whichever peer was asked. A
        // connection after the input's end gets an empty reply and a plain close.
        if (m_stream && !m_stream->atEnd()) {
            const qsizetype size = m_stream->expand(scratch, sizeof scratch);
            p->reply = QByteArray(scratch, size);
            p->cutCount = m_stream->cutCount();
            std::copy(m_stream->cuts(), m_stream->cuts() + p->cutCount, p->cuts);
            p->how = m_stream->ending();
        }
        // p stays valid while the vector grows, since the Peer itself is on the heap. The
        // connections have the socket as context, and run() deletes that before it clears m_peers.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, p] {
            if (p->ending && p->socket->bytesToWrite() == 0)
                end(p);
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, p] {
            p->request += p->socket->readAll();
            if (!p->started && p->request.contains("\r\n\r\n"))
                send(p);
        });
        if (!m_waitForRequest)
            send(p);
    }
}

void ClientHarness::send(Peer *p) {
    p->started = true;
    if (!p->socket || p->socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Cuts at or before sent are passed over, so repeated ones make no empty write: cuts 0, 5 and
    // 5 in a 12-byte reply give a write of 5 bytes and one of 7.
    while (p->nextCut < p->cutCount && p->cuts[p->nextCut] <= p->sent)
        ++p->nextCut;
    const qsizetype upTo = p->nextCut < p->cutCount ? p->cuts[p->nextCut] : p->reply.size();
    p->socket->write(p->reply.constData() + p->sent, upTo - p->sent);
    p->sent = upTo;
    if (p->sent < p->reply.size()) {
        // The rest goes out in a later turn of the event loop, so the client reads it apart.
        QTimer::singleShot(0, p->socket, [this, p] { send(p); });
        return;
    }
    end(p);
}

void ClientHarness::end(Peer *p) {
    QTcpSocket *socket = p->socket;
    if (!socket)
        return;
    // An abort would drop bytes still in the buffer, so the ending waits for bytesWritten to call
    // back here. The flag then turns false, which keeps a later signal from ending the reply
    // twice.
    p->ending = socket->bytesToWrite() > 0;
    if (p->ending)
        return;
    switch (p->how) {
    case FuzzStream::Ending::Close:
        socket->disconnectFromHost();
        break;
    case FuzzStream::Ending::Cut:
        // The request was never read: the peer's system resets the connection.
        socket->abort();
        break;
    case FuzzStream::Ending::Silence: {
        // The timer fires once per event-loop turn: the count goes 2, 1, 0 and the third turn
        // aborts. As the socket's child, the timer goes with it.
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

const char *ClientHarness::run(const uint8_t *data, size_t size) {
    if (size < 2)
        return nullptr;
    FuzzStream stream(data + 2, size - 2);
    stream.setPorts(m_ports, peerCount);
    m_stream = &stream;
    m_waitForRequest = data[0] & 2;
    m_abortAt = data[1];
    m_error = nullptr;
    m_events = 0;
    m_done = 0;
    m_relocations = 0;
    m_documentData = false;
    m_documentEnded = false;

    // All bits above the low two count: a flags byte of 20 gives 5 % 3, so peer 2.
    const quint16 port = m_ports[(data[0] >> 2) % peerCount];
    const QByteArray url = QByteArrayLiteral("http://") +
                           ((data[0] & 1) ? QByteArrayLiteral("user:pass@") : QByteArray()) +
                           loopback + ':' + QByteArray::number(port) + "/dir/page.exe";
    m_target = HttpRules::Target{loopback, port, "/dir/page.exe"};
    m_next = m_target;
    m_cli->setURL(url);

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

    // The stream is local to this call. With the pointer cleared, a connection accepted from here
    // on gets an empty reply.
    m_stream = nullptr;
    for (const auto &p : m_peers) {
        if (p->socket)
            p->socket->abort();
        delete p->socket;
    }
    m_peers.clear();
    // Connections not yet taken up would otherwise be accepted during the next input and use up
    // its replies.
    for (QTcpServer *server : m_servers) {
        while (QTcpSocket *socket = server->nextPendingConnection())
            delete socket;
    }
    // Objects given to deleteLater() wait for an event loop; sending their events here frees them
    // before the next input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m_error;
}
