#include "fetch.h"
#include "harcheck.h"
#include "http/harwriter.h"
#include "portplaceholders.h"
#include "scriptedexchange.h"
#include "scriptedserver.h"
#include "testtls.h"
#include "text/textlines.h"
#include "tlspeer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using Pieces = ScriptedServer::Pieces;

namespace {

// A literal with NUL bytes in it, whole.
template <size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

QByteArray request(const QByteArray &path, const QByteArray &auth = {}) {
    QByteArray r = "GET " + path +
                   " HTTP/1.0\r\n"
                   "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                   "User-Agent: Mozilla/3.0 (compatible)\r\n"
                   "Host: localhost\r\n";
    if (!auth.isEmpty())
        r += "Authorization: Basic " + auth + "\r\n";
    return r + "\r\n";
}

const QByteArray caIssued = "    TLS: TLSv1.3 TLS_AES_256_GCM_SHA384, certificate CN=localhost, "
                            "issued by CN=Vantorel Test CA, valid until 2056-12-09\n";
const QByteArray selfIssued = "    TLS: TLSv1.3 TLS_AES_256_GCM_SHA384, certificate CN=localhost, "
                              "issued by CN=localhost, valid until 2056-12-09\n";

// `tls` is the TLS line (with its line end) or empty for a plain hop.
QByteArray summary(const QByteArray &name, const QByteArray &location, const QByteArray &type,
                   const QByteArray &reason, const QByteArray &tls) {
    return "--- HTTP Header Overall: ---\n    Document Name: " + name +
           "\n    Document Location: " + location + "\n    DNS Result: 127.0.0.1\n" + tls +
           "    Content Type: " + type + "\n    Reason Phrase: " + reason + "\n";
}

const QByteArray done = "*** Request Done (No Errors) \n";

} // namespace

class TestHttpTls final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exchange_data();
    void exchange();
    void handshakeFailure();
    void tlsEndings_data();
    void tlsEndings();
    void timeouts_data();
    void timeouts();
    void hostileNameInArchive();
    void refusedCertificateInArchive_data();
    void refusedCertificateInArchive();
    void timelineAndArchive();
};

void TestHttpTls::exchange_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("insecure");
    QTest::addColumn<QList<QByteArray>>("plainReplies");
    QTest::addColumn<QList<QByteArray>>("tlsReplies");
    QTest::addColumn<QList<QByteArray>>("plainRequests");
    QTest::addColumn<QList<QByteArray>>("tlsRequests");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("failure");

    const QString server = QStringLiteral("server");
    const QByteArray page = QByteArray("<p>\0\xff\r\nok", 9);

    QTest::newRow("page") << QByteArray("HTTPS://localhost:%T/dir/page.htm") << server << false
                          << QList<QByteArray>{}
                          << QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                               "Content-Length: 9\r\n\r\n" +
                                               page}
                          << QList<QByteArray>{} << QList<QByteArray>{request("/dir/page.htm")}
                          << "HTTP/1.1 200 OK\nContent-Type: text/html\nContent-Length: 9\n" +
                                 summary("page.htm", "HTTPS://localhost:%T/dir/page.htm",
                                         "text/html", "OK", caIssued) +
                                 done
                          << page << 0;
    // Credentials go to the typed scheme, host and port only: not to the https server.
    QTest::newRow("http -> https -> https -> http")
        << QByteArray("http://me:pw@localhost:%P/a") << server << false
        << QList<QByteArray>{"HTTP/1.1 302 Found\r\nLocation: https://localhost:%T/b\r\n\r\n",
                             "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nend"}
        << QList<QByteArray>{"HTTP/1.1 301 Moved Permanently\r\nLocation: /c\r\n\r\n",
                             "HTTP/1.1 302 Found\r\nLocation: http://localhost:%P/d\r\n\r\n"}
        << QList<QByteArray>{request("/a", "bWU6cHc="), request("/d", "bWU6cHc=")}
        << QList<QByteArray>{request("/b"), request("/c")}
        << "HTTP/1.1 302 Found\nLocation: https://localhost:%T/b\n" +
               summary("a", "https://localhost/b", "", "Found", {}) +
               "*** Vantorel Message: URL Redirection\n*** from: http://me:****@localhost:%P/a\n"
               "*** to: https://localhost/b\n"
               "HTTP/1.1 302 Found\nLocation: https://localhost:%T/b\n"
               "HTTP/1.1 301 Moved Permanently\nLocation: /c\n" +
               summary("a", "https://localhost/c", "", "Moved Permanently", caIssued) +
               "*** Vantorel Message: URL Redirection\n*** from: http://me:****@localhost:%P/a\n"
               "*** to: https://localhost/c\n"
               "HTTP/1.1 302 Found\nLocation: https://localhost:%T/b\n"
               "HTTP/1.1 301 Moved Permanently\nLocation: /c\n"
               "HTTP/1.1 302 Found\nLocation: http://localhost:%P/d\n" +
               summary("a", "http://localhost/d", "", "Found", caIssued) +
               "*** Vantorel Message: URL Redirection\n*** from: http://me:****@localhost:%P/a\n"
               "*** to: http://localhost/d\n"
               "HTTP/1.1 302 Found\nLocation: https://localhost:%T/b\n"
               "HTTP/1.1 301 Moved Permanently\nLocation: /c\n"
               "HTTP/1.1 302 Found\nLocation: http://localhost:%P/d\n"
               "HTTP/1.0 200 OK\nContent-Type: text/plain\n" +
               summary("a", "http://localhost/d", "text/plain", "OK", {}) + done
        << QByteArray("end") << 0;
    QTest::newRow("cookie") << QByteArray("https://localhost:%T/") << server << false
                            << QList<QByteArray>{}
                            << QList<QByteArray>{"HTTP/1.1 200 OK\r\nSet-Cookie: id=7; Secure\r\n"
                                                 "\r\nx"}
                            << QList<QByteArray>{} << QList<QByteArray>{request("/")}
                            << "*** Vantorel Message: Coocie Received\n"
                               "*** Coocie Data: id=7; Secure\n*** Accepted: Yes\n"
                               "HTTP/1.1 200 OK\nSet-Cookie: id=7; Secure\n" +
                                   summary("document.htm", "https://localhost:%T/", "", "OK",
                                           caIssued) +
                                   done
                            << QByteArray("x") << 0;
    QTest::newRow("404") << QByteArray("https://localhost:%T/gone") << server << false
                         << QList<QByteArray>{}
                         << QList<QByteArray>{"HTTP/1.1 404 Not Found\r\n\r\n<h1>no</h1>"}
                         << QList<QByteArray>{} << QList<QByteArray>{request("/gone")}
                         << "HTTP/1.1 404 Not Found\n" +
                                summary("gone", "https://localhost:%T/gone", "", "Not Found",
                                        caIssued) +
                                done
                         << QByteArray("<h1>no</h1>") << 404;

    // Certificate faults: nothing of the request reaches the server.
    QTest::newRow("untrusted") << QByteArray("https://localhost:%T/")
                               << QStringLiteral("selfsigned") << false << QList<QByteArray>{}
                               << QList<QByteArray>{"HTTP/1.1 200 OK\r\n\r\nx"}
                               << QList<QByteArray>{} << QList<QByteArray>{}
                               << QByteArray("*** Vantorel Message: Certificate not accepted: The "
                                             "certificate is self-signed, and untrusted (host: "
                                             "localhost); presented: CN=localhost, names "
                                             "localhost, 127.0.0.1, issued by CN=localhost, "
                                             "valid 2026-12-17 to 2056-12-09\n"
                                             "*** Request Error #12045\n")
                               << QByteArray() << 404;
    QTest::newRow("name mismatch")
        << QByteArray("https://localhost:%T/") << QStringLiteral("othername") << false
        << QList<QByteArray>{} << QList<QByteArray>{"HTTP/1.1 200 OK\r\n\r\nx"}
        << QList<QByteArray>{} << QList<QByteArray>{}
        << QByteArray("*** Vantorel Message: Certificate not accepted: The host name did not "
                      "match any of the valid hosts for this certificate (host: localhost); "
                      "presented: CN=other.example, names other.example, issued by CN=Vantorel "
                      "Test CA, valid 2026-12-17 to 2056-12-09\n"
                      "*** Request Error #12038\n")
        << QByteArray() << 404;
    // Peer text in the program's own lines shows its control characters escaped; the header
    // lines stay as received.
    const QByteArray hostileIssued =
        "    TLS: TLSv1.3 TLS_AES_256_GCM_SHA384, certificate CN=localhost\\x0D\\x0A*** Request "
        "Done (No Errors) \\x0D\\x0AX\\x0A\\x1B[31mred, issued by CN=Vantorel Test CA, valid "
        "until 2056-12-09\n";
    QTest::newRow("control characters from the peer")
        << QByteArray("https://localhost:%T/") << QStringLiteral("hostilename") << false
        << QList<QByteArray>{}
        << QList<QByteArray>{bytes("HTTP/1.1 404 Not\0Found\x1b[31m\r\n"
                                   "Set-Cookie: a=\x1b[0m\x7f\r\n\r\nx")}
        << QList<QByteArray>{} << QList<QByteArray>{request("/")}
        << bytes("*** Vantorel Message: Coocie Received\n"
                 "*** Coocie Data: a=\\x1B[0m\\x7F\n*** Accepted: Yes\n"
                 "HTTP/1.1 404 Not\0Found\x1b[31m\nSet-Cookie: a=\x1b[0m\x7f\n") +
               summary("document.htm", "https://localhost:%T/", "", "Not\\x00Found\\x1B[31m",
                       hostileIssued) +
               done
        << QByteArray("x") << 404;
    QTest::newRow("insecure") << QByteArray("https://localhost:%T/") << QStringLiteral("selfsigned")
                              << true << QList<QByteArray>{}
                              << QList<QByteArray>{"HTTP/1.1 200 OK\r\n\r\nx"}
                              << QList<QByteArray>{} << QList<QByteArray>{request("/")}
                              << "*** Vantorel Message: Certificate fault ignored (insecure): The "
                                 "certificate is self-signed, and untrusted (host: localhost); "
                                 "presented: CN=localhost, names localhost, 127.0.0.1, issued by "
                                 "CN=localhost, valid 2026-12-17 to 2056-12-09\n"
                                 "HTTP/1.1 200 OK\n" +
                                     summary("document.htm", "https://localhost:%T/", "", "OK",
                                             selfIssued) +
                                     done
                              << QByteArray("x") << 0;
}

void TestHttpTls::exchange() {
    QFETCH(QByteArray, address);
    QFETCH(QString, certificate);
    QFETCH(bool, insecure);
    QFETCH(QList<QByteArray>, plainReplies);
    QFETCH(QList<QByteArray>, tlsReplies);
    QFETCH(QList<QByteArray>, plainRequests);
    QFETCH(QList<QByteArray>, tlsRequests);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, document);
    QFETCH(int, failure);

    // The first server speaks plain HTTP (%P), the second TLS (%T).
    ScriptedExchange exchange(address, plainReplies, tlsReplies, log, document, failure,
                              plainRequests, tlsRequests);
    exchange.piecings = {Pieces::Whole, Pieces::SplitInCrLf};
    exchange.otherPort = "%T";
    exchange.otherTls = serverTls(certificate);
    exchange.setUpClient = [insecure](THttpCli &client) {
        RequestOptions options;
        options.caCertificates = testCa();
        options.insecure = insecure;
        client.setOptions(options);
    };
    exchange.check();
}

void TestHttpTls::handshakeFailure() {
    // A server that hangs up at once, before any TLS reply.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            socket->close();
    });
    Fetch fetch(testCa());
    fetch.get("https://localhost:" + QByteArray::number(server.serverPort()) + "/");
    QCOMPARE(fetch.target.lines,
             (QList<QByteArray>{"*** Vantorel Message: TLS handshake failed: The remote host "
                                "closed the connection (host: localhost)",
                                "*** Request Error #12157"}));
    QCOMPARE(fetch.failure, 404);
    QCOMPARE(fetch.client.Hops().constFirst().error, 12157);
}

void TestHttpTls::tlsEndings_data() {
    QTest::addColumn<QList<TlsPeer::Step>>("steps");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("failure");

    // A record that cannot decrypt: application data, 64 bytes of noise in place of ciphertext.
    const QByteArray noise = QByteArray("\x17\x03\x03\x00\x40", 5) + QByteArray(64, '\x5a');
    const QByteArray body(500, 'b');
    const QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    const QByteArray headerLog = "HTTP/1.1 200 OK\nContent-Type: text/plain\n";
    const QByteArray withLength = header + "Content-Length: ";
    const QByteArray withLengthLog = headerLog + "Content-Length: ";
    const QByteArray overall =
        summary("document.htm", "https://localhost:%T/", "text/plain", "OK", caIssued);
    const QByteArray badRecord =
        "*** Vantorel Message: TLS connection failed: Error while reading: error:0A000119:SSL "
        "routines::decryption failed or bad record mac (host: localhost)\n"
        "*** Request Error #12157\n";
    const QByteArray noNotify = "*** Vantorel Message: The TLS connection ended without "
                                "close_notify; the document may be incomplete\n";
    using P = TlsPeer;

    QTest::newRow("bad record inside the document")
        << QList<P::Step>{P::send(header + "\r\n" + body), P::raw(noise), P::closeWithoutNotify()}
        << headerLog + overall + badRecord << body << 404;
    QTest::newRow("bad record right after the handshake")
        << QList<P::Step>{P::raw(noise), P::closeWithoutNotify()} << badRecord << QByteArray()
        << 404;
    QTest::newRow("bad record inside the header")
        << QList<P::Step>{P::send("HTTP/1.1 200 OK\r\nSer"), P::raw(noise), P::closeNotify()}
        << "HTTP/1.1 200 OK\n" + badRecord << QByteArray() << 404;
    // The peer lets the record stand before it goes, and then resets the connection (the
    // client's alert unread): the fault the TLS layer reported wins over the close.
    QTest::newRow("bad record after the handshake, then a pause and a reset")
        << QList<P::Step>{P::raw(noise), P::pause(300), P::reset()} << badRecord << QByteArray()
        << 404;
    QTest::newRow("bad record inside the document, then a pause and a reset")
        << QList<P::Step>{P::send(header + "\r\n" + body), P::pause(50), P::raw(noise),
                          P::pause(300), P::reset()}
        << headerLog + overall + badRecord << body << 404;
    QTest::newRow("bad record inside the document, then a pause and a close")
        << QList<P::Step>{P::send(header + "\r\n" + body), P::pause(50), P::raw(noise),
                          P::pause(300), P::closeWithoutNotify()}
        << headerLog + overall + badRecord << body << 404;
    QTest::newRow("no close_notify, no length")
        << QList<P::Step>{P::send(header + "\r\n" + body), P::closeWithoutNotify()}
        << headerLog + overall + noNotify + done << body << 0;
    QTest::newRow("no close_notify, the whole announced length")
        << QList<P::Step>{P::send(withLength + "500\r\n\r\n" + body), P::closeWithoutNotify()}
        << withLengthLog + "500\n" + overall + noNotify + done << body << 0;
    QTest::newRow("no close_notify, short of the announced length")
        << QList<P::Step>{P::send(withLength + "501\r\n\r\n" + body), P::closeWithoutNotify()}
        << withLengthLog + "501\n" + overall + noNotify +
               "*** Vantorel Message: Document ended after 500 of the 501 bytes announced\n"
               "*** Request Error #10054\n"
        << body << 404;
    QTest::newRow("close_notify, short of the announced length")
        << QList<P::Step>{P::send(withLength + "501\r\n\r\n" + body), P::closeNotify()}
        << withLengthLog + "501\n" + overall + done << body << 0;
    QTest::newRow("no close_notify inside the header")
        << QList<P::Step>{P::send("HTTP/1.1 200 OK\r\n"), P::closeWithoutNotify()}
        << QByteArray("HTTP/1.1 200 OK\n"
                      "*** Vantorel Message: Connection closed before the end of the header\n"
                      "*** Request Error #10054\n")
        << QByteArray() << 404;
}

void TestHttpTls::tlsEndings() {
    QFETCH(QList<TlsPeer::Step>, steps);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, document);
    QFETCH(int, failure);

    TlsPeer peer(serverTls(QStringLiteral("server")), steps);
    Fetch fetch(testCa());
    fetch.get("https://localhost:" + QByteArray::number(peer.port()) + "/");
    QCOMPARE(TextLines::lineForm(fetch.target.lines),
             TextLines::lineForm(TextLines::split(withPorts(log, {{"%T", peer.port()}}))));
    QCOMPARE(fetch.target.document, document);
    QCOMPARE(fetch.failure, failure);
    const HopTiming &hop = fetch.client.Hops().constLast();
    QCOMPARE(hop.end, failure ? HopTiming::End::Failed : HopTiming::End::Done);
    QCOMPARE(hop.documentBytes, document.size());
}

namespace {
// The peers of the timeout cases.
enum class Peer { Silent, HandshakeDripping, SilentAfterHandshake };
} // namespace

void TestHttpTls::timeouts_data() {
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<QByteArray>("message");

    const QByteArray inHandshake = "TLS handshake not finished within 1 second";
    const QByteArray silent = "Nothing received for 1 second";
    QTest::newRow("http, silent peer") << QByteArray("http") << Peer::Silent << silent;
    QTest::newRow("https, silent peer") << QByteArray("https") << Peer::Silent << inHandshake;
    QTest::newRow("https, handshake arriving slowly")
        << QByteArray("https") << Peer::HandshakeDripping << inHandshake;
    QTest::newRow("https, silent after the handshake")
        << QByteArray("https") << Peer::SilentAfterHandshake << silent;
}

void TestHttpTls::timeouts() {
    QFETCH(QByteArray, scheme);
    QFETCH(Peer, peer);
    QFETCH(QByteArray, message);

    // The dripping peer announces a handshake record of 16 KiB, then sends a byte of it every
    // 0.3 s: bytes keep coming, the handshake never ends.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
    connect(&plain, &QTcpServer::pendingConnectionAvailable, &plain, [&plain, peer] {
        while (QTcpSocket *socket = plain.nextPendingConnection()) {
            if (peer != Peer::HandshakeDripping)
                continue;
            socket->write(QByteArray("\x16\x03\x03\x40\x00", 5));
            auto *drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [socket] { socket->write("\x02"); });
            drip->start(300);
        }
    });
    TlsPeer tls(serverTls(QStringLiteral("server")), {});
    const quint16 port = peer == Peer::SilentAfterHandshake ? tls.port() : plain.serverPort();

    Fetch fetch(testCa());
    RequestOptions options = fetch.client.options();
    options.idleTimeoutMs = 1000;
    fetch.client.setOptions(options);
    fetch.get(scheme + "://localhost:" + QByteArray::number(port) + "/");
    QCOMPARE(fetch.target.lines,
             (QList<QByteArray>{"*** Vantorel Message: " + message, "*** Request Error #10060"}));
    QCOMPARE(fetch.failure, 404);
}

void TestHttpTls::hostileNameInArchive() {
    // The archive's TLS fields are the program's own text too: escaped as in the log.
    ScriptedServer server({"HTTP/1.1 200 OK\r\n\r\nx"}, Pieces::Whole, nullptr,
                          serverTls(QStringLiteral("hostilename")));
    Fetch fetch(testCa());
    fetch.get("https://localhost:" + QByteArray::number(server.port()) + "/");
    QCOMPARE(fetch.failure, 0);
    const QJsonObject tls = harEntries(HarWriter::write(fetch.client.Hops(), "Vantorel Pro", "1.0"))
                                .at(0)
                                .toObject()
                                .value(QStringLiteral("_tls"))
                                .toObject();
    QCOMPARE(tls.value(QStringLiteral("subject")).toString(),
             QStringLiteral("CN=localhost\\x0D\\x0A*** Request Done (No Errors) "
                            "\\x0D\\x0AX\\x0A\\x1B[31mred"));
    QCOMPARE(tls.value(QStringLiteral("issuer")).toString(), QStringLiteral("CN=Vantorel Test CA"));
}

void TestHttpTls::refusedCertificateInArchive_data() {
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("self-signed") << QStringLiteral("selfsigned") << QStringLiteral("CN=localhost")
                                 << QStringLiteral("CN=localhost")
                                 << QStringList{QStringLiteral("localhost"),
                                                QStringLiteral("127.0.0.1")};
    QTest::newRow("wrong host") << QStringLiteral("othername") << QStringLiteral("CN=other.example")
                                << QStringLiteral("CN=Vantorel Test CA")
                                << QStringList{QStringLiteral("other.example")};
}

void TestHttpTls::refusedCertificateInArchive() {
    // What the server presented is kept with the refusal, so the archive tells what was wrong.
    QFETCH(QString, certificate);
    QFETCH(QString, subject);
    QFETCH(QString, issuer);
    QFETCH(QStringList, names);
    ScriptedServer server({"HTTP/1.1 200 OK\r\n\r\nx"}, Pieces::Whole, nullptr,
                          serverTls(certificate));
    Fetch fetch(testCa());
    fetch.get("https://localhost:" + QByteArray::number(server.port()) + "/");
    QCOMPARE(fetch.failure, 404);
    const QJsonObject tls = harEntries(HarWriter::write(fetch.client.Hops(), "Vantorel Pro", "1.0"))
                                .at(0)
                                .toObject()
                                .value(QStringLiteral("_tls"))
                                .toObject();
    QCOMPARE(tls.value(QStringLiteral("subject")).toString(), subject);
    QCOMPARE(tls.value(QStringLiteral("issuer")).toString(), issuer);
    QCOMPARE(tls.value(QStringLiteral("names")).toVariant().toStringList(), names);
    QCOMPARE(tls.value(QStringLiteral("validFrom")).toString(), QStringLiteral("2026-12-17"));
    QCOMPARE(tls.value(QStringLiteral("validUntil")).toString(), QStringLiteral("2056-12-09"));
    QVERIFY(!tls.value(QStringLiteral("faults")).toArray().isEmpty());
}

void TestHttpTls::timelineAndArchive() {
    // http -> https, the https server waiting a known time before its first byte.
    constexpr int delayMs = 300;
    const QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                              "Set-Cookie: s=1\r\nX-Odd: \xe9t\xe9\r\n\r\n";
    const QByteArray body(20000, 'b');
    ScriptedServer plain({}, Pieces::Whole);
    ScriptedServer tls({header + body}, Pieces::Whole, nullptr,
                       serverTls(QStringLiteral("server")));
    tls.setFirstByteDelay(delayMs);
    const QByteArray moved =
        "HTTP/1.1 302 Found\r\nLocation: https://localhost:" + QByteArray::number(tls.port()) +
        "/doc?a=1&b\r\n\r\n";
    plain.setReplies({moved});

    Fetch fetch(testCa());
    QSignalSpy changed(&fetch.client, &THttpCli::OnHopChanged);
    QSignalSpy ended(&fetch.client, &THttpCli::OnHopEnded);
    const QByteArray typed = "http://u:secret@localhost:" + QByteArray::number(plain.port()) + "/x";
    fetch.get(typed);
    QCOMPARE(fetch.failure, 0);
    QCOMPARE(fetch.target.document, body);

    const QList<HopTiming> &hops = fetch.client.Hops();
    QCOMPARE(hops.size(), 2);
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended.at(0).at(0).toInt(), 0);
    QCOMPARE(ended.at(1).at(0).toInt(), 1);
    QVERIFY(changed.size() >= 8);
    QCOMPARE(changed.constFirst().at(0).toInt(), 0);
    QCOMPARE(changed.constLast().at(0).toInt(), 1);

    const HopTiming &first = hops.at(0);
    const HopTiming &second = hops.at(1);
    QCOMPARE(first.address, "http://u:****@localhost:" + QByteArray::number(plain.port()) + "/x");
    QCOMPARE(second.address, QByteArray("https://localhost/doc?a=1&b"));
    QCOMPARE(first.remoteAddress, QByteArray("127.0.0.1"));
    QCOMPARE(first.remotePort, plain.port());
    QCOMPARE(second.remotePort, tls.port());
    QCOMPARE(first.tls, false);
    QCOMPARE(first.tlsVersion, QByteArray());
    QCOMPARE(second.tls, true);
    QCOMPARE(second.tlsVersion, QByteArray("TLSv1.3"));
    QCOMPARE(first.statusCode, 302);
    QCOMPARE(second.statusCode, 200);
    QCOMPARE(first.headerBytes, qint64(moved.size()));
    QCOMPARE(first.documentBytes, 0);
    QCOMPARE(second.headerBytes, qint64(header.size()));
    QCOMPARE(second.documentBytes, qint64(body.size()));
    QCOMPARE(first.end, HopTiming::End::Relocated);
    QCOMPARE(second.end, HopTiming::End::Done);
    QVERIFY(first.requestLines.contains("Authorization: Basic ****"));
    QVERIFY(!second.requestLines.join().contains("Authorization"));

    QCOMPARE(first.tlsDone, -1);
    for (const HopTiming &h : hops) {
        const QList<qint64> phases{
            0,           h.lookupDone, h.connected, h.tls ? h.tlsDone : h.connected, h.requestSent,
            h.firstByte, h.lastByte,   h.ended};
        for (qsizetype i = 1; i < phases.size(); ++i)
            QVERIFY2(phases.at(i - 1) <= phases.at(i), qPrintable(QString::number(i)));
    }
    QVERIFY2(second.firstByte - second.requestSent >= delayMs * 1000,
             qPrintable(QString::number(second.firstByte - second.requestSent)));

    // The archive: what a HAR viewer requires, one entry per hop, the header lines as received.
    const QByteArray har = HarWriter::write(hops, "Vantorel Pro", "1.0");
    QCOMPARE(harProblems(har), QStringList());
    const QJsonArray entries = harEntries(har);
    QCOMPARE(entries.size(), 2);
    const QJsonObject a = entries.at(0).toObject();
    const QJsonObject b = entries.at(1).toObject();
    QCOMPARE(a.value(QStringLiteral("request")).toObject().value(QStringLiteral("url")).toString(),
             QStringLiteral("http://localhost:%1/x").arg(plain.port()));
    QCOMPARE(a.value(QStringLiteral("response")).toObject().value(QStringLiteral("redirectURL")),
             QStringLiteral("https://localhost:%1/doc?a=1&b").arg(tls.port()));
    QCOMPARE(b.value(QStringLiteral("request")).toObject().value(QStringLiteral("queryString")),
             QJsonArray({QJsonObject{{QStringLiteral("name"), QStringLiteral("a")},
                                     {QStringLiteral("value"), QStringLiteral("1")}},
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("b")},
                                     {QStringLiteral("value"), QString()}}}));
    const QJsonObject response = b.value(QStringLiteral("response")).toObject();
    QCOMPARE(response.value(QStringLiteral("status")).toInt(), 200);
    QCOMPARE(response.value(QStringLiteral("httpVersion")).toString(), QStringLiteral("HTTP/1.1"));
    QCOMPARE(response.value(QStringLiteral("bodySize")).toInt(), body.size());
    QCOMPARE(response.value(QStringLiteral("headersSize")).toInt(), header.size());
    QCOMPARE(b.value(QStringLiteral("serverIPAddress")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(
        b.value(QStringLiteral("_rawHeaderLines")),
        QJsonArray({QStringLiteral("HTTP/1.1 200 OK"), QStringLiteral("Content-Type: text/plain"),
                    QStringLiteral("Set-Cookie: s=1"), QString::fromLatin1("X-Odd: \xe9t\xe9")}));
    QCOMPARE(
        b.value(QStringLiteral("_cookieLogLines")),
        QJsonArray({QStringLiteral("*** Vantorel Message: Coocie Received"),
                    QStringLiteral("*** Coocie Data: s=1"), QStringLiteral("*** Accepted: Yes")}));
    QCOMPARE(b.value(QStringLiteral("_tls")).toObject().value(QStringLiteral("summary")).toString(),
             QString::fromUtf8(second.tlsSummary()));
    QVERIFY(!a.contains(QStringLiteral("_tls")));
    QCOMPARE(a.value(QStringLiteral("_vantorel")).toObject().value(QStringLiteral("outcome")),
             QStringLiteral("relocated"));
    const QJsonObject timings = b.value(QStringLiteral("timings")).toObject();
    QVERIFY(timings.value(QStringLiteral("wait")).toDouble() >= delayMs);
    QVERIFY(timings.value(QStringLiteral("ssl")).toDouble() >= 0);
    QCOMPARE(a.value(QStringLiteral("timings")).toObject().value(QStringLiteral("ssl")).toDouble(),
             -1.0);
}

QTEST_GUILESS_MAIN(TestHttpTls)
#include "tst_httptls.moc"
